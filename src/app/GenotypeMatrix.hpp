// The genotype columns of the input tables, one per marker. A column whose codes are all 0, 1,
// 2 or missing is held packed, two bits a genotype, which is what nearly every marker of a
// study is; a column with a larger code is held wide, 16 bits a genotype. Codes arrive subject
// by subject from a text file, so a packed column widens, once, when its first code above 2
// appears. A fileset's column may instead lie in place in the bytes of the bed file, mapped
// into memory, with the marker's recoding of the bed genotypes: no memory is filled for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "app/GenotypeColumnView.hpp"
#include "app/LargePages.hpp"

namespace zovek {

class GenotypeMatrix {
  public:
    GenotypeMatrix() = default;
    GenotypeMatrix(const GenotypeMatrix& other) { *this = other; }
    GenotypeMatrix& operator=(const GenotypeMatrix& other);
    GenotypeMatrix(GenotypeMatrix&&) = default;
    GenotypeMatrix& operator=(GenotypeMatrix&&) = default;
    ~GenotypeMatrix() = default;

    std::size_t size() const { return columns_.size(); }
    bool empty() const { return columns_.empty(); }
    void clear() { *this = GenotypeMatrix(); }
    /// Keeps the first `markers` columns, or adds empty ones.
    void resize(std::size_t markers) { columns_.resize(markers); }

    /// Adds a column holding `codes`, packed when they allow it.
    void push_back(const GenotypeColumn& codes);
    /// Replaces every column.
    GenotypeMatrix& operator=(const std::vector<GenotypeColumn>& columns);

    GenotypeColumnView operator[](std::size_t marker) const;

    /// Room for `subjects` codes in every column, the packed columns of a matrix still empty
    /// in one block of memory that the system may back with large pages: a fileset's columns
    /// are filled whole, one after the other, and a page fault apiece would cost more than
    /// the genotypes' coding.
    void reserve(std::size_t subjects);

    /// Appends one code (0 .. 254 or missing) to `marker`'s column.
    void append(std::size_t marker, GenotypeCode code) {
        Column& column = columns_[marker];
        if (!column.isWide && code > kLargestPackedCode) widen(column);
        if (column.isWide) {
            column.wide.push_back(code);
        } else {
            appendPacked(column, packedValue(code));
        }
        ++column.size;
    }

    /// Appends `lines` rows of codes (0 .. 254 or missing) to the columns, row after row, one
    /// code per column a row, and sets `largest[m]` to the largest code of column m among them
    /// (-9 when all are missing). Every column must hold as many codes so far.
    void appendRows(const GenotypeCode* rows, std::size_t lines,
                    std::vector<GenotypeCode>& largest);

    /// Appends `count` genotypes to a packed column that holds a multiple of four so far, and
    /// returns their `packedBytes(count)` bytes, which the caller fills: four genotypes a byte,
    /// the first in the lowest bits, the bits past the last genotype zero.
    std::uint8_t* appendPackedBytes(std::size_t marker, std::size_t count);

    /// Makes the empty column `marker` the `count` genotypes stored in `bytes` (four a byte,
    /// the first in the lowest bits, the bits past the last one anything), whose two-bit values
    /// `recoding` turns into packed values, without copying them: `storage` holds the bytes
    /// and is kept as long as a column refers to them.
    void referPackedBytes(std::size_t marker, const std::uint8_t* bytes, std::size_t count,
                          PackedRecoding recoding, std::shared_ptr<const void> storage);

    /// Puts the subjects of every column in `order`: subject k becomes the one at `order[k]`.
    void reorderSubjects(const std::vector<std::size_t>& order);

    using const_iterator = IndexIterator<GenotypeMatrix, GenotypeColumnView>;
    using iterator = const_iterator;
    using value_type = GenotypeColumnView;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, columns_.size()}; }

  private:
    struct Column {
        /// The packed codes, in `own` or in the matrix's block, `capacity` bytes; or the
        /// stored values of `referred`, which are not written (`capacity` 0).
        std::uint8_t* bytes = nullptr;
        std::size_t capacity = 0;
        std::unique_ptr<std::uint8_t[]> own;
        std::shared_ptr<const void> referred;
        PackedRecoding recoding;  ///< of the values in `bytes`: the identity but in `referred`
        GenotypeColumn wide;      ///< of a wide column
        std::size_t size = 0;
        bool isWide = false;
    };

    static void appendPacked(Column& column, std::uint8_t value) {
        const std::size_t at = column.size / kPackedPerByte;
        const std::size_t shift = 2 * (column.size % kPackedPerByte);
        if (at >= column.capacity) grow(column, std::max<std::size_t>(2 * at, 16));
        if (shift == 0) {
            column.bytes[at] = value;
        } else {
            column.bytes[at] = static_cast<std::uint8_t>(column.bytes[at] | value << shift);
        }
    }
    /// Gives a packed column bytes of its own, room for at least `bytes`, keeping its codes:
    /// packed values, the bits past the last zero.
    static void grow(Column& column, std::size_t bytes);
    /// Turns a packed column into a wide one holding the same codes.
    static void widen(Column& column);

    std::vector<Column> columns_;
    LargePageArray<std::uint8_t> block_;  ///< of `reserve`
};

/// Writes the `count` genotypes of `from`, whose two-bit values `recoding` turns into packed
/// values, as packed values to the `packedBytes(count)` bytes of `to`, the bits past the last
/// zero; a word of 32 at a time, reading no byte of `from` past the last genotype's.
void recodePackedBytes(const std::uint8_t* from, std::size_t count, PackedRecoding recoding,
                       std::uint8_t* to);

/// Same columns, marker by marker.
bool operator==(const GenotypeMatrix& a, const GenotypeMatrix& b);
bool operator==(const GenotypeMatrix& a, const std::vector<GenotypeColumn>& b);

}  // namespace zovek
