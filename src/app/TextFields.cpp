// Field splitting with Boost's tokenizer and whole-field number reading.
#include "app/TextFields.hpp"

#include <boost/tokenizer.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace zovek {

namespace {

/// Reads an optionally signed run of decimal digits making up the whole field.
std::optional<std::uint64_t> readMagnitude(const std::string& field, bool allowMinus,
                                           bool& negative) {
    std::size_t pos = 0;
    negative = false;
    // With `allowMinus` false a '-' is not consumed here, so the digit loop meets it and refuses
    // the field: even "-0" is no unsigned number.
    if (pos < field.size() && (field[pos] == '+' || (allowMinus && field[pos] == '-'))) {
        negative = field[pos] == '-';
        ++pos;
    }
    // Refuses an empty field and a lone sign, which would otherwise pass the loop below and read
    // as 0.
    if (pos == field.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; pos < field.size(); ++pos) {
        const unsigned char c = static_cast<unsigned char>(field[pos]);
        if (!std::isdigit(c)) return std::nullopt;
        const std::uint64_t digit = c - '0';
        // Tests before multiplying, since unsigned overflow would wrap silently. With value
        // 1844674407370955161, digit 5 gives the bound 1844674407370955161 and passes, making the
        // 64-bit maximum; digit 6 lowers the bound to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

/// The character traits of the separators: the tokenizer looks every character of a line up
/// among them, so the lookup in one or two characters is a short loop here rather than a call
/// to the library's memchr per character.
struct SeparatorTraits : std::char_traits<char> {
    static const char* find(const char* s, std::size_t n, const char& c) {
        for (std::size_t k = 0; k < n; ++k) {
            if (s[k] == c) return s + k;
        }
        return nullptr;
    }
};
using FieldSeparator = boost::char_separator<char, SeparatorTraits>;

}  // namespace

bool readTextLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    // The view is used only for its length, taken before the string shrinks. A line holding just a
    // carriage return becomes empty and still counts as read.
    line.resize(withoutFinalCarriageReturn(line).size());
    return true;
}

std::vector<std::string> splitFields(const std::string& line, const char* separator) {
    std::vector<std::string> fields;
    splitFieldsInto(line, fields, separator);
    return fields;
}

void splitFieldsInto(const std::string& line, std::vector<std::string>& fields,
                     const char* separator) {
    const FieldSeparator sep(separator);
    // The tokenizer keeps iterators into `line`, not a copy, so `line` must stay unchanged during
    // the loop and must not be one of the strings in `fields`.
    const boost::tokenizer<FieldSeparator> tokens(line, sep);
    std::size_t count = 0;
    for (const std::string& token : tokens) {
        if (count < fields.size()) {
            // Assigning to an existing string can reuse its memory. After a line of five fields, a
            // line of three overwrites the first three, and the resize below drops the other two.
            fields[count] = token;
        } else {
            fields.push_back(token);
        }
        ++count;
    }
    fields.resize(count);
}

std::string quotedField(std::string_view field) {
    constexpr std::size_t kShownCharacters = 40;
    std::string text;
    // The limit counts bytes of the field, not of the message: 40 bytes that all need escaping
    // give 160 characters.
    const std::size_t shown = std::min(field.size(), kShownCharacters);
    for (std::size_t k = 0; k < shown; ++k) {
        // Unsigned, so that bytes from 0x80 up compare as large and index `hex` within its range:
        // 0xe9 becomes \xe9.
        const unsigned char c = static_cast<unsigned char>(field[k]);
        if (c == '\t') {
            text += "\\t";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c < 0x20 || c > 0x7e) {
            static const char hex[] = "0123456789abcdef";
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 0xf];
        } else {
            text += static_cast<char>(c);
        }
    }
    if (field.size() > shown) text += "\u2026";
    return text;
}

std::string tabHint(std::string_view line) {
    if (line.find('\t') == std::string_view::npos) return "";
    return " (the line holds a tab: fields are separated by spaces)";
}

std::optional<std::uint16_t> readUnsigned16(const std::string& field) {
    bool negative = false;
    const auto value = readMagnitude(field, false, negative);
    if (!value || *value > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::optional<std::int16_t> readSigned16(const std::string& field) {
    bool negative = false;
    const auto value = readMagnitude(field, true, negative);
    if (!value) return std::nullopt;
    if (negative) {
        // The negative side reaches one further: "-32768" is accepted, "-32769" is not. The
        // negation is done in 32 bits, where 32768 fits.
        if (*value > 32768u) return std::nullopt;
        return static_cast<std::int16_t>(-static_cast<std::int32_t>(*value));
    }
    if (*value > 32767u) return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

std::optional<std::uint64_t> readUnsigned64(const std::string& field) {
    bool negative = false;
    return readMagnitude(field, false, negative);
}

std::optional<double> readFiniteReal(const std::string& field) {
    // strtod skips leading white space, and for an empty field it would stop at once, exactly at
    // the field's end, so that the test below would accept it as 0.
    if (field.empty() || std::isspace(static_cast<unsigned char>(field[0]))) return std::nullopt;
    // strtod also reads hexadecimal reals ("0x1p3"); a trait or a time is written in decimal.
    if (field.find_first_of("xX") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(field.c_str(), &end);
    // Stopping short of the end refuses "1.5a" and "NA"; the finite test refuses "inf", "nan" and
    // overflow such as "1e999", which strtod returns as infinity.
    if (end != field.c_str() + field.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace zovek
