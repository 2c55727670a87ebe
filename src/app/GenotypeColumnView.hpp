// A read-only view of one genotype column, whichever way the column is held: packed, two bits
// a genotype and four genotypes a byte (markers whose codes are 0, 1, 2 or missing), or wide,
// one 16-bit code a genotype. A packed column's two-bit values go through the column's
// recoding: the identity for the columns the program packs, the marker's coding for a column
// read in place from a bed file's bytes. The subject loops of the statistics take the column's code
// reader, or the cell of each subject, once per call (`withCodes`, `withMarkerCells`,
// `withPairCells`) and are compiled for each representation, so that a code costs a load and
// a shift, never a branch on the representation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace zovek {

/// Genotype code of one subject at one marker; -9 marks a missing genotype.
using GenotypeCode = std::int16_t;
constexpr GenotypeCode kMissingGenotype = -9;

/// One genotype column held wide: the code of every valid subject, indexed by subject.
using GenotypeColumn = std::vector<GenotypeCode>;

/// The two-bit value of a packed genotype is its code; 3 marks a missing genotype. A code
/// 0, 1, 2 or -9 gives its two-bit value as `code & 3` (-9 is ...11110111 in two's complement).
constexpr std::uint8_t kPackedMissing = 3;
constexpr std::size_t kPackedPerByte = 4;
constexpr GenotypeCode kLargestPackedCode = 2;

constexpr std::uint8_t packedValue(GenotypeCode code) {
    return static_cast<std::uint8_t>(code & 3);
}
constexpr GenotypeCode unpackedCode(unsigned value) {
    return value == kPackedMissing ? kMissingGenotype : static_cast<GenotypeCode>(value);
}

/// The bytes a packed column of `subjects` genotypes takes.
constexpr std::size_t packedBytes(std::size_t subjects) {
    return (subjects + kPackedPerByte - 1) / kPackedPerByte;
}

/// The packed value (0, 1, 2, or 3 for a missing genotype) that each two-bit value stored in a
/// packed column stands for. The columns the program packs store the packed values themselves
/// (the identity); a column that lies in a bed file stores the bed genotypes, which the
/// marker's coding turns into codes. One word: the code of each stored value.
class PackedRecoding {
  public:
    /// The identity.
    constexpr PackedRecoding() = default;
    /// `values[v]` for each stored value v: a packed value.
    explicit constexpr PackedRecoding(const std::uint8_t (&values)[kPackedPerByte]) : codes_(0) {
        for (unsigned v = 0; v < kPackedPerByte; ++v) {
            const GenotypeCode code = unpackedCode(values[v] & 3u);
            codes_ |= std::uint64_t{static_cast<std::uint16_t>(code)} << (16 * v);
        }
    }

    /// The code of the stored value `stored` (0 .. 3): a shift of a word, no branch.
    constexpr GenotypeCode code(unsigned stored) const { return codeOf(codes_, stored); }
    /// The packed value of the stored value `stored` (0 .. 3).
    constexpr unsigned value(unsigned stored) const { return packedValue(code(stored)); }
    /// The codes of the four stored values, value v in bits 16 v .. 16 v + 15.
    constexpr std::uint64_t codeTable() const { return codes_; }
    static constexpr GenotypeCode codeOf(std::uint64_t table, unsigned stored) {
        return static_cast<GenotypeCode>(static_cast<std::uint16_t>(table >> (16 * stored)));
    }

    friend constexpr bool operator==(const PackedRecoding& a, const PackedRecoding& b) {
        return a.codes_ == b.codes_;
    }

  private:
    std::uint64_t codes_ = 0xFFF7000200010000u;  ///< the identity: 0, 1, 2, -9
};

/// A recoding applied to the 32 two-bit fields of a word at once, by bit operations.
class WordRecoding {
  public:
    explicit constexpr WordRecoding(const PackedRecoding& recoding) {
        for (unsigned v = 0; v < kPackedPerByte; ++v) {
            for (unsigned bit = 0; bit < 2; ++bit) {
                bits_[bit][v] = (recoding.value(v) >> bit & 1u) != 0 ? ~std::uint64_t{0} : 0;
            }
        }
    }

    constexpr std::uint64_t operator()(std::uint64_t word) const {
        constexpr std::uint64_t kFieldLow = 0x5555555555555555u;
        const std::uint64_t low = word & kFieldLow;
        const std::uint64_t high = word >> 1 & kFieldLow;
        const std::uint64_t noLow = ~word & kFieldLow;
        const std::uint64_t noHigh = ~(word >> 1) & kFieldLow;
        // Bit 0 of the fields that store each value.
        const std::uint64_t is[kPackedPerByte] = {noLow & noHigh, low & noHigh, noLow & high,
                                                  low & high};
        std::uint64_t valueLow = 0;
        std::uint64_t valueHigh = 0;
        for (unsigned v = 0; v < kPackedPerByte; ++v) {
            valueLow |= is[v] & bits_[0][v];
            valueHigh |= is[v] & bits_[1][v];
        }
        return valueLow | valueHigh << 1;
    }

  private:
    /// All ones where bit `bit` of the packed value of stored value v is set: `bits_[bit][v]`.
    std::uint64_t bits_[2][kPackedPerByte] = {};
};

/// Codes of a packed column: subject s in bits 2 (s mod 4) and up of byte s / 4, recoded.
class PackedCodes {
  public:
    PackedCodes(const std::uint8_t* bytes, PackedRecoding recoding)
        : bytes_(bytes), codes_(recoding.codeTable()) {}
    GenotypeCode operator[](std::size_t s) const {
        return PackedRecoding::codeOf(
            codes_, (bytes_[s / kPackedPerByte] >> (2 * (s % kPackedPerByte))) & 3u);
    }

  private:
    const std::uint8_t* bytes_;
    std::uint64_t codes_;  ///< `PackedRecoding::codeTable`
};

/// Codes of a wide column.
class WideCodes {
  public:
    explicit WideCodes(const GenotypeCode* codes) : codes_(codes) {}
    GenotypeCode operator[](std::size_t s) const { return codes_[s]; }

  private:
    const GenotypeCode* codes_;
};

/// An input iterator over the positions of `Container`, giving `container[k]` by value.
template <class Container, class Value>
class IndexIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = const Value*;
    using reference = Value;

    IndexIterator(const Container* container, std::size_t k) : container_(container), k_(k) {}
    Value operator*() const { return (*container_)[k_]; }
    IndexIterator& operator++() {
        ++k_;
        return *this;
    }
    IndexIterator operator++(int) {
        IndexIterator before = *this;
        ++k_;
        return before;
    }
    bool operator==(const IndexIterator& other) const { return k_ == other.k_; }
    bool operator!=(const IndexIterator& other) const { return k_ != other.k_; }

  private:
    const Container* container_;
    std::size_t k_;
};

class GenotypeColumnView {
  public:
    GenotypeColumnView() = default;
    /// A wide column; the view is valid while `column` is unchanged.
    GenotypeColumnView(const GenotypeColumn& column)  // NOLINT: a column is a view of itself
        : wide_(column.data()), size_(column.size()) {}
    /// A packed column of `size` genotypes in `packedBytes(size)` bytes, which store the
    /// two-bit values that `recoding` turns into packed values; the bits past the last genotype
    /// may hold anything.
    static GenotypeColumnView packed(const std::uint8_t* bytes, std::size_t size,
                                     PackedRecoding recoding = {}) {
        GenotypeColumnView view;
        view.packed_ = bytes;
        view.size_ = size;
        view.isPacked_ = true;
        view.recoding_ = recoding;
        return view;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool isPacked() const { return isPacked_; }
    /// The packed bytes (`isPacked()` only); every two-bit value read from them goes through
    /// `recoding()`.
    const std::uint8_t* packedData() const { return packed_; }
    PackedRecoding recoding() const { return recoding_; }

    /// One code; a loop over the subjects takes the column's code reader with `withCodes`.
    GenotypeCode operator[](std::size_t s) const { return isPacked_ ? packedCodes()[s] : wide_[s]; }

    PackedCodes packedCodes() const { return PackedCodes(packed_, recoding_); }
    WideCodes wideCodes() const { return WideCodes(wide_); }

    /// The codes as a wide column of their own.
    GenotypeColumn codes() const {
        GenotypeColumn column(size_);
        for (std::size_t s = 0; s < size_; ++s) column[s] = (*this)[s];
        return column;
    }

    using const_iterator = IndexIterator<GenotypeColumnView, GenotypeCode>;
    using iterator = const_iterator;
    using value_type = GenotypeCode;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

  private:
    const std::uint8_t* packed_ = nullptr;
    const GenotypeCode* wide_ = nullptr;
    std::size_t size_ = 0;
    bool isPacked_ = false;
    PackedRecoding recoding_;
};

/// Same codes, subject by subject, whatever the representations.
inline bool operator==(const GenotypeColumnView& a, const GenotypeColumnView& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t s = 0; s < a.size(); ++s) {
        if (a[s] != b[s]) return false;
    }
    return true;
}
inline bool operator!=(const GenotypeColumnView& a, const GenotypeColumnView& b) {
    return !(a == b);
}

/// Calls `f` with the code reader of `column` (`PackedCodes` or `WideCodes`).
template <class F>
decltype(auto) withCodes(const GenotypeColumnView& column, F&& f) {
    if (column.isPacked()) return f(column.packedCodes());
    return f(column.wideCodes());
}

/// Calls `f` with the code readers of both columns.
template <class F>
decltype(auto) withCodes(const GenotypeColumnView& first, const GenotypeColumnView& second, F&& f) {
    return withCodes(first, [&](auto codes1) -> decltype(auto) {
        return withCodes(second, [&](auto codes2) -> decltype(auto) { return f(codes1, codes2); });
    });
}

/// Calls `f(s)` for s = `first` .. `end` − 1 in order, four subjects a step: from a `first` that
/// is a multiple of four, the four codes of a byte of a packed column are read with one load.
template <class F>
void forEachSubject(std::size_t first, std::size_t end, F&& f) {
    std::size_t s = first;
    for (; s + kPackedPerByte <= end; s += kPackedPerByte) {
        f(s);
        f(s + 1);
        f(s + 2);
        f(s + 3);
    }
    for (; s < end; ++s) f(s);
}

/// Calls `f(cellOf)`, where `cellOf(s)` is the cell of subject s at one marker, its code, or
/// `noCell` when the code is missing.
template <class Cell, class F>
decltype(auto) withMarkerCells(const GenotypeColumnView& column, Cell noCell, F&& f) {
    if (column.isPacked()) {
        Cell cells[kPackedPerByte];
        for (unsigned stored = 0; stored < kPackedPerByte; ++stored) {
            const GenotypeCode code = column.recoding().code(stored);
            cells[stored] = code == kMissingGenotype ? noCell : static_cast<Cell>(code);
        }
        const std::uint8_t* const bytes = column.packedData();
        return f([bytes, &cells](std::size_t s) {
            return cells[(bytes[s / kPackedPerByte] >> (2 * (s % kPackedPerByte))) & 3u];
        });
    }
    const WideCodes codes = column.wideCodes();
    return f([codes, noCell](std::size_t s) -> Cell {
        const GenotypeCode code = codes[s];
        return code == kMissingGenotype ? noCell : static_cast<Cell>(code);
    });
}

/// Calls `f(cellOf)`, where `cellOf(s)` is the cell of subject s of a pair, code1 × `dim2` +
/// code2, or `noCell` when a code is missing. Two packed columns find it in a table of their
/// sixteen pairs of stored two-bit values.
template <class Cell, class F>
decltype(auto) withPairCells(const GenotypeColumnView& first, const GenotypeColumnView& second,
                             std::uint16_t dim2, Cell noCell, F&& f) {
    if (first.isPacked() && second.isPacked()) {
        Cell cells[16];
        for (unsigned stored1 = 0; stored1 < 4; ++stored1) {
            for (unsigned stored2 = 0; stored2 < 4; ++stored2) {
                const unsigned value1 = first.recoding().value(stored1);
                const unsigned value2 = second.recoding().value(stored2);
                cells[stored1 * 4 + stored2] = value1 == kPackedMissing || value2 == kPackedMissing
                                                   ? noCell
                                                   : static_cast<Cell>(value1 * dim2 + value2);
            }
        }
        const std::uint8_t* const bytes1 = first.packedData();
        const std::uint8_t* const bytes2 = second.packedData();
        return f([bytes1, bytes2, &cells](std::size_t s) {
            const unsigned shift = 2 * (s % kPackedPerByte);
            const std::size_t at = s / kPackedPerByte;
            return cells[((bytes1[at] >> shift) & 3u) << 2 | ((bytes2[at] >> shift) & 3u)];
        });
    }
    return withCodes(first, second, [&](auto codes1, auto codes2) -> decltype(auto) {
        return f([codes1, codes2, dim2, noCell](std::size_t s) -> Cell {
            const GenotypeCode code1 = codes1[s];
            const GenotypeCode code2 = codes2[s];
            if (code1 == kMissingGenotype || code2 == kMissingGenotype) return noCell;
            return static_cast<Cell>(code1) * dim2 + static_cast<Cell>(code2);
        });
    });
}

}  // namespace zovek
