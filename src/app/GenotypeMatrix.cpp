// Packing, widening and reordering of the genotype columns.
#include "app/GenotypeMatrix.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zovek {

namespace {

/// Columns whose codes `appendRows` reads together.
constexpr std::size_t kRowTile = 64;

// Tells whether every code survives `code & 3`: a 3 would read back as missing and a 5 as 1, so
// one such code sends the whole column to wide storage. An empty column counts as packable.
bool packable(const GenotypeColumn& codes) {
    return std::all_of(codes.begin(), codes.end(), [](GenotypeCode code) {
        return code == kMissingGenotype || (code >= 0 && code <= kLargestPackedCode);
    });
}

}  // namespace

// A copy never shares a writable buffer with its source: each packed column gets bytes of its own,
// even where the source's columns lie side by side in one block. The self-assignment test has to
// come first, since clearing `columns_` would destroy the source.
GenotypeMatrix& GenotypeMatrix::operator=(const GenotypeMatrix& other) {
    if (this == &other) return *this;
    columns_.clear();
    block_.reset();
    columns_.resize(other.columns_.size());
    for (std::size_t m = 0; m < columns_.size(); ++m) {
        const Column& from = other.columns_[m];
        Column& column = columns_[m];
        column.wide = from.wide;
        column.size = from.size;
        column.isWide = from.isWide;
        column.recoding = from.recoding;
        if (from.referred != nullptr) {
            // Bytes that are never written are shared.
            column.bytes = from.bytes;
            column.referred = from.referred;
        } else if (from.capacity > 0) {
            // `grow` also resets the recoding to the identity, which suits these bytes: a column
            // with capacity stores the packed values themselves. `column.bytes` is still null
            // here, so `grow` copies nothing and the codes are copied below.
            grow(column, from.capacity);
            std::memcpy(column.bytes, from.bytes, packedBytes(from.size));
        }
    }
    return *this;
}

// Appends a marker, not subjects. The representation is chosen from the codes given here;
// `appendRows` may still widen the column later.
void GenotypeMatrix::push_back(const GenotypeColumn& codes) {
    Column column;
    if (packable(codes)) {
        grow(column, packedBytes(codes.size()));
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
    block_.reset();
    for (const GenotypeColumn& codes : columns) push_back(codes);
    return *this;
}

// The view points into the column's storage, so it must be taken again after any call that grows,
// widens or reorders the column.
GenotypeColumnView GenotypeMatrix::operator[](std::size_t marker) const {
    const Column& column = columns_[marker];
    if (column.isWide) return GenotypeColumnView(column.wide);
    return GenotypeColumnView::packed(column.bytes, column.size, column.recoding);
}

// Makes room for `subjects` genotypes a column without changing any code. While no column holds
// anything, all packed columns are cut from one allocation, one after the other: for 1001 subjects
// each takes 251 bytes and marker 3 starts at byte 753. Otherwise each column grows by itself.
void GenotypeMatrix::reserve(std::size_t subjects) {
    const std::size_t bytes = packedBytes(subjects);
    const bool fresh = block_ == nullptr &&
                       std::all_of(columns_.begin(), columns_.end(), [](const Column& column) {
                           return column.size == 0 && !column.isWide;
                       });
    if (fresh && bytes > 0 && !columns_.empty()) {
        block_ = allocateLargePages<std::uint8_t>(bytes * columns_.size());
        for (std::size_t m = 0; m < columns_.size(); ++m) {
            columns_[m].bytes = block_.get() + m * bytes;
            columns_[m].capacity = bytes;
        }
        return;
    }
    for (Column& column : columns_) {
        if (column.isWide) {
            column.wide.reserve(subjects);
        } else if (column.capacity < bytes) {
            grow(column, bytes);
        }
    }
}

// Appends `lines` subjects to every column from a row-major block, `rows[line * markers +
// marker]`, and leaves in `largest` each marker's greatest code within this block, -9 if all are
// missing. Codes must be -9 or non-negative, since only the maximum decides whether a column stays
// packed.
void GenotypeMatrix::appendRows(const GenotypeCode* rows, std::size_t lines,
                                std::vector<GenotypeCode>& largest) {
    // The rows are read a tile of columns at a time, row after row: a column's codes lie a row
    // apart, each on a page of its own once the rows are long, and the pages of a tile's rows
    // are met once per tile rather than once per column.
    const std::size_t markers = columns_.size();
    largest.assign(markers, kMissingGenotype);
    const auto code = [&](std::size_t line, std::size_t marker) {
        return rows[line * markers + marker];
    };
    for (std::size_t first = 0; first < markers; first += kRowTile) {
        const std::size_t last = std::min(markers, first + kRowTile);
        // One size stands for the whole tile, so all columns must hold equally many subjects on
        // entry. It is read before any append because the packed sizes move with each line.
        const std::size_t before = columns_[first].size;
        for (std::size_t line = 0; line < lines; ++line) {
            for (std::size_t m = first; m < last; ++m) {
                largest[m] = std::max(largest[m], code(line, m));
            }
        }
        for (std::size_t m = first; m < last; ++m) {
            Column& column = columns_[m];
            // Widening comes before any code of the block is stored, as a code such as 3 would
            // turn into a missing genotype once masked to two bits.
            if (!column.isWide && largest[m] > kLargestPackedCode) widen(column);
            if (column.isWide) {
                for (std::size_t line = 0; line < lines; ++line) {
                    column.wide.push_back(code(line, m));
                }
            } else {
                const std::size_t bytes = packedBytes(column.size + lines);
                // Doubling keeps repeated small blocks from copying the column each time: with 100
                // bytes full and 101 needed, 200 are allocated.
                if (column.capacity < bytes) grow(column, std::max(bytes, 2 * column.capacity));
            }
        }
        std::size_t line = 0;
        const auto appendLine = [&] {
            for (std::size_t m = first; m < last; ++m) {
                Column& column = columns_[m];
                if (column.isWide) continue;
                appendPacked(column, packedValue(code(line, m)));
                ++column.size;
            }
            ++line;
        };
        // The columns hold as many codes: the lines up to a whole byte, then four lines a byte.
        while (line < lines && (before + line) % kPackedPerByte != 0) appendLine();
        // With 6 subjects held and 11 lines to add, two lines fill the open byte, two rounds here
        // write eight, and the last line is appended singly.
        for (; line + kPackedPerByte <= lines; line += kPackedPerByte) {
            for (std::size_t m = first; m < last; ++m) {
                Column& column = columns_[m];
                if (column.isWide) continue;
                // The size is a multiple of four here, so the whole byte is assigned and its old
                // content does not matter. Codes 2, 0, -9, 1 give 2 | 0 << 2 | 3 << 4 | 1 << 6 =
                // 114.
                column.bytes[column.size / kPackedPerByte] = static_cast<std::uint8_t>(
                    packedValue(code(line, m)) | packedValue(code(line + 1, m)) << 2 |
                    packedValue(code(line + 2, m)) << 4 | packedValue(code(line + 3, m)) << 6);
                column.size += kPackedPerByte;
            }
        }
        while (line < lines) appendLine();
        // Wide columns took their codes before the line loops, which skip them, so their size
        // catches up here.
        for (std::size_t m = first; m < last; ++m) {
            if (columns_[m].isWide) columns_[m].size += lines;
        }
    }
}

// Counts `count` more genotypes as present and returns where the caller must write their packed
// bytes. The column must hold a multiple of four genotypes beforehand, because the new ones start
// on a byte boundary. The pointer lasts until the column next grows or is widened.
std::uint8_t* GenotypeMatrix::appendPackedBytes(std::size_t marker, std::size_t count) {
    Column& column = columns_[marker];
    const std::size_t at = column.size / kPackedPerByte;
    const std::size_t bytes = packedBytes(count);
    if (column.capacity < at + bytes) grow(column, at + bytes);
    column.size += count;
    return column.bytes + at;
}

// Makes an empty column read bytes owned elsewhere, kept alive by `storage`. That pointer must not
// be null, as a non-null `referred` is what tells `grow` to recode the bytes and a copy to share
// them. With zero capacity, appending finds no room and first moves the column to a buffer of its
// own.
void GenotypeMatrix::referPackedBytes(std::size_t marker, const std::uint8_t* bytes,
                                      std::size_t count, PackedRecoding recoding,
                                      std::shared_ptr<const void> storage) {
    Column& column = columns_[marker];
    if (column.size != 0 || column.isWide) {
        throw std::logic_error("a column referring to bytes in place must be empty");
    }
    column.own.reset();
    column.bytes = const_cast<std::uint8_t*>(bytes);  // never written: `capacity` is 0
    column.capacity = 0;
    column.referred = std::move(storage);
    column.recoding = recoding;
    column.size = count;
}

// New subject i is old subject `order[i]`: order 2, 0, 1 turns codes a, b, c into c, a, b. `order`
// must be as long as the columns, with every entry below their size.
void GenotypeMatrix::reorderSubjects(const std::vector<std::size_t>& order) {
    std::vector<std::uint8_t> before;
    for (Column& column : columns_) {
        if (column.isWide) {
            GenotypeColumn reordered;
            reordered.reserve(order.size());
            for (const std::size_t s : order) reordered.push_back(column.wide[s]);
            column.wide.swap(reordered);
            continue;
        }
        // In place, from a copy: the column may lie in the matrix's block.
        if (column.referred != nullptr) grow(column, packedBytes(column.size));
        before.assign(column.bytes, column.bytes + packedBytes(column.size));
        const PackedCodes codes(before.data(), PackedRecoding());
        column.size = 0;
        for (const std::size_t s : order) {
            appendPacked(column, packedValue(codes[s]));
            ++column.size;
        }
    }
}

// Moves a packed column to a new buffer of `bytes` bytes, which must be enough for the genotypes
// it holds. The old bytes are read before `own` and `referred` are replaced, since either may be
// what keeps them alive. Bytes past the copied genotypes are left uninitialized.
void GenotypeMatrix::grow(Column& column, std::size_t bytes) {
    std::unique_ptr<std::uint8_t[]> own(new std::uint8_t[bytes]);
    if (column.referred != nullptr) {
        recodePackedBytes(column.bytes, column.size, column.recoding, own.get());
    } else if (column.bytes != nullptr) {
        std::memcpy(own.get(), column.bytes, packedBytes(column.size));
    }
    column.own = std::move(own);
    column.bytes = column.own.get();
    column.capacity = bytes;
    column.referred.reset();
    column.recoding = PackedRecoding();
}

// Turns a packed column into a wide one with the same codes and size, reading through the recoding
// so that bytes in place work too. Room reserved while packed is carried over, four genotypes for
// each byte.
void GenotypeMatrix::widen(Column& column) {
    GenotypeColumn wide;
    wide.reserve(std::max(column.size, column.capacity * kPackedPerByte));
    const PackedCodes codes(column.bytes, column.recoding);
    for (std::size_t s = 0; s < column.size; ++s) wide.push_back(codes[s]);
    column.wide.swap(wide);
    column.own.reset();
    column.referred.reset();
    column.recoding = PackedRecoding();
    column.bytes = nullptr;
    column.capacity = 0;
    column.isWide = true;
}

// Writes the packed values of `count` stored genotypes to `to`, 32 at a time. `memcpy` lets both
// pointers have any alignment, and the tail touches only its own bytes, so neither buffer is
// overrun.
void recodePackedBytes(const std::uint8_t* from, std::size_t count, PackedRecoding recoding,
                       std::uint8_t* to) {
    constexpr std::size_t kWordGenotypes = 32;
    const WordRecoding recode(recoding);
    const std::size_t words = count / kWordGenotypes;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word;
        std::memcpy(&word, from + 8 * w, sizeof word);
        word = recode(word);
        std::memcpy(to + 8 * w, &word, sizeof word);
    }
    const std::size_t tail = count % kWordGenotypes;  // genotypes in the last word, 0 .. 31
    if (tail > 0) {
        const std::size_t bytes = packedBytes(tail);
        std::uint64_t word = 0;
        std::memcpy(&word, from + 8 * words, bytes);
        // Clears the bits past the last genotype, which may hold anything in the source. A tail of
        // 5 takes 2 bytes and keeps the low 10 bits. At most 31 genotypes remain, so the shift
        // stays below 64.
        word = recode(word) & ((std::uint64_t{1} << (2 * tail)) - 1);
        std::memcpy(to + 8 * words, &word, bytes);
    }
}

// Compares codes rather than storage: a packed column equals a wide one, or one read in place, if
// each subject's code agrees.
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
