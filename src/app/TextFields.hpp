// Splitting of text lines into fields and strict reading of number fields: the whole field must
// be the number, with nothing before or after it.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zovek {

/// Reads the next line without its line feed, and without one carriage return right before it
/// (or ending the last line), as files written on Windows end their lines; false at the end.
bool readTextLine(std::istream& in, std::string& line);
/// `line` without one carriage return ending it: the line-end rule of `readTextLine`.
inline std::string_view withoutFinalCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

/// Splits `line` at runs of `separator`, dropping empty fields (a tab is not a space).
std::vector<std::string> splitFields(const std::string& line, const char* separator = " ");
/// `splitFields` into `fields`, whose strings are reused from one line to the next.
void splitFieldsInto(const std::string& line, std::vector<std::string>& fields,
                     const char* separator = " ");

/// Decimal digits with an optional leading '+', value at most 65535.
std::optional<std::uint16_t> readUnsigned16(const std::string& field);
/// Decimal digits with an optional leading '+' or '-', value within the signed 16-bit range.
std::optional<std::int16_t> readSigned16(const std::string& field);
/// Decimal digits with an optional leading '+', value within the unsigned 64-bit range.
std::optional<std::uint64_t> readUnsigned64(const std::string& field);
/// A finite decimal real number; NaN, infinities and hexadecimal forms are refused, since no
/// statistic can use the former and a trait is never written in the latter.
std::optional<double> readFiniteReal(const std::string& field);

/// A field as an error message quotes it: a tab as \t, a carriage return as \r, other bytes
/// outside printable ASCII as \xNN, and cut after 40 characters with "…", so that a message
/// never carries raw control bytes or a whole runaway line.
std::string quotedField(std::string_view field);

/// The hint a malformed line's message ends with when the line holds a tab, the usual cause:
/// " (the line holds a tab: fields are separated by spaces)", else empty.
std::string tabHint(std::string_view line);

}  // namespace zovek
