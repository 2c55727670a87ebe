// Packing, widening and reordering of the genotype columns.
#include "app/GenotypeMatrix.hpp"

#include <algorithm>

namespace zovek {

namespace {

bool packable(const GenotypeColumn& codes) {
    return std::all_of(codes.begin(), codes.end(), [](GenotypeCode code) {
        return code == kMissingGenotype || (code >= 0 && code <= kLargestPackedCode);
    });
}

}  // namespace

void GenotypeMatrix::push_back(const GenotypeColumn& codes) {
    Column column;
    if (packable(codes)) {
        column.packed.reserve(packedBytes(codes.size()));
        for (const GenotypeCode code : codes) {
            appendPacked(column, packedValue(code));
            ++column.size;
        }
    } else {
        column.wide = codes;
        column.size = codes.size();
        column.isWide = true;
    }
    columns_.push_back(std::move(column));
}

GenotypeMatrix& GenotypeMatrix::operator=(const std::vector<GenotypeColumn>& columns) {
    columns_.clear();
    for (const GenotypeColumn& codes : columns) push_back(codes);
    return *this;
}

GenotypeColumnView GenotypeMatrix::operator[](std::size_t marker) const {
    const Column& column = columns_[marker];
    if (column.isWide) return GenotypeColumnView(column.wide);
    return GenotypeColumnView::packed(column.packed.data(), column.size);
}

void GenotypeMatrix::reserve(std::size_t subjects) {
    for (Column& column : columns_) {
        if (column.isWide) {
            column.wide.reserve(subjects);
        } else {
            column.packed.reserve(packedBytes(subjects));
        }
    }
}

GenotypeCode GenotypeMatrix::append(std::size_t marker, const GenotypeCode* codes,
                                    std::size_t count, std::size_t stride) {
    GenotypeCode largest = kMissingGenotype;
    for (std::size_t k = 0; k < count; ++k) largest = std::max(largest, codes[k * stride]);
    Column& column = columns_[marker];
    if (!column.isWide && largest > kLargestPackedCode) widen(column);
    if (column.isWide) {
        for (std::size_t k = 0; k < count; ++k) column.wide.push_back(codes[k * stride]);
        column.size += count;
        return largest;
    }
    std::size_t k = 0;
    for (; k < count && column.size % kPackedPerByte != 0; ++k, ++column.size) {
        appendPacked(column, packedValue(codes[k * stride]));
    }
    // Whole bytes, four codes at a time.
    const std::size_t bytes = (count - k) / kPackedPerByte;
    std::size_t at = column.packed.size();
    column.packed.resize(at + bytes);
    for (std::size_t b = 0; b < bytes; ++b, k += kPackedPerByte) {
        const GenotypeCode* code = codes + k * stride;
        column.packed[at++] = static_cast<std::uint8_t>(
            packedValue(code[0]) | packedValue(code[stride]) << 2 |
            packedValue(code[2 * stride]) << 4 | packedValue(code[3 * stride]) << 6);
    }
    column.size += bytes * kPackedPerByte;
    for (; k < count; ++k, ++column.size) appendPacked(column, packedValue(codes[k * stride]));
    return largest;
}

void GenotypeMatrix::appendPackedBytes(std::size_t marker, const std::uint8_t* bytes,
                                       std::size_t count) {
    Column& column = columns_[marker];
    if (column.isWide) {
        const PackedCodes codes(bytes);
        for (std::size_t s = 0; s < count; ++s) column.wide.push_back(codes[s]);
    } else {
        column.packed.insert(column.packed.end(), bytes, bytes + packedBytes(count));
    }
    column.size += count;
}

void GenotypeMatrix::reorderSubjects(const std::vector<std::size_t>& order) {
    for (Column& column : columns_) {
        if (column.isWide) {
            GenotypeColumn reordered;
            reordered.reserve(order.size());
            for (const std::size_t s : order) reordered.push_back(column.wide[s]);
            column.wide.swap(reordered);
            continue;
        }
        Column reordered;
        reordered.packed.reserve(packedBytes(order.size()));
        const PackedCodes codes(column.packed.data());
        for (const std::size_t s : order) {
            appendPacked(reordered, packedValue(codes[s]));
            ++reordered.size;
        }
        column.packed.swap(reordered.packed);
    }
}

void GenotypeMatrix::widen(Column& column) {
    GenotypeColumn wide;
    wide.reserve(std::max(column.size, column.packed.capacity() * kPackedPerByte));
    const PackedCodes codes(column.packed.data());
    for (std::size_t s = 0; s < column.size; ++s) wide.push_back(codes[s]);
    column.wide.swap(wide);
    std::vector<std::uint8_t>().swap(column.packed);
    column.isWide = true;
}

bool operator==(const GenotypeMatrix& a, const GenotypeMatrix& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t m = 0; m < a.size(); ++m) {
        if (a[m] != b[m]) return false;
    }
    return true;
}

bool operator==(const GenotypeMatrix& a, const std::vector<GenotypeColumn>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t m = 0; m < a.size(); ++m) {
        if (a[m] != GenotypeColumnView(b[m])) return false;
    }
    return true;
}

}  // namespace zovek
