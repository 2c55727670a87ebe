// Splitting of text lines into fields and strict reading of number fields: the whole field must
// be the number, with nothing before or after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zovek {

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
/// A finite real number; NaN and infinities are refused since no statistic can use them.
std::optional<double> readFiniteReal(const std::string& field);

}  // namespace zovek
