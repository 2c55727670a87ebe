// A small dense square matrix with an in-place inverse by the Crout decomposition, used for the
// pooled covariance matrices of the multi-trait tests.
#pragma once

#include <cstddef>
#include <vector>

namespace zovek {

/// Square matrix of `D` with room for `maxsize` × `maxsize` entries, of which the leading
/// `actualsize` × `actualsize` block is in use; entries are stored row by row.
template <class D>
class matrix {
  public:
    matrix(int newmaxsize, int newactualsize) {
        allocate(newmaxsize);
        actualsize = newactualsize < maxsize ? newactualsize : maxsize;
        if (actualsize < 0) actualsize = 0;
    }

    int getmaxsize() const { return maxsize; }
    int getactualsize() const { return actualsize; }

    /// Stores `value` at (row, column); false, storing nothing, outside the block in use.
    bool setvalue(int row, int column, D value) {
        if (!inBlock(row, column)) return false;
        data[row * maxsize + column] = value;
        return true;
    }

    /// Reads (row, column) into `value`; `success` false, `value` untouched, outside the block.
    void getvalue(int row, int column, D& value, bool& success) const {
        success = inBlock(row, column);
        if (success) value = data[row * maxsize + column];
    }

    /// Replaces the block in use by its inverse: Crout decomposition without row exchanges,
    /// then the inverses of both factors multiplied in place. False when the block is smaller
    /// than 2 × 2 or a pivot is exactly 0; the entries are then left partly transformed.
    bool invert();

  private:
    void allocate(int newmaxsize) {
        maxsize = newmaxsize > 0 ? newmaxsize : 0;
        data.assign(static_cast<std::size_t>(maxsize) * maxsize, D(0));
    }
    bool inBlock(int row, int column) const {
        return row >= 0 && column >= 0 && row < actualsize && column < actualsize;
    }
    D& at(int row, int column) { return data[row * maxsize + column]; }

    int maxsize = 0;
    int actualsize = 0;
    std::vector<D> data;
};

template <class D>
bool matrix<D>::invert() {
    const int n = actualsize;
    if (n < 2 || at(0, 0) == D(0)) return false;

    // Crout: L (with its diagonal) below, unit upper factor U above the diagonal.
    for (int j = 1; j < n; ++j) at(0, j) /= at(0, 0);
    for (int i = 1; i < n; ++i) {
        for (int j = i; j < n; ++j) {  // column i of L
            D sum = D(0);
            for (int k = 0; k < i; ++k) sum += at(j, k) * at(k, i);
            at(j, i) -= sum;
        }
        if (i == n - 1) continue;
        if (at(i, i) == D(0)) return false;
        for (int j = i + 1; j < n; ++j) {  // row i of U
            D sum = D(0);
            for (int k = 0; k < i; ++k) sum += at(i, k) * at(k, j);
            at(i, j) = (at(i, j) - sum) / at(i, i);
        }
    }

    for (int i = 0; i < n; ++i) {  // L⁻¹
        for (int j = i; j < n; ++j) {
            D x = D(1);
            if (i != j) {
                D sum = D(0);
                for (int k = i; k < j; ++k) sum += at(j, k) * at(k, i);
                x = -sum;
            }
            if (at(j, j) == D(0)) return false;
            at(j, i) = x / at(j, j);
        }
    }

    for (int i = 0; i < n; ++i) {  // U⁻¹, unit diagonal implied
        for (int j = i + 1; j < n; ++j) {
            D sum = D(0);
            for (int k = i; k < j; ++k) sum += at(k, j) * (i == k ? D(1) : at(i, k));
            at(i, j) = -sum;
        }
    }

    for (int i = 0; i < n; ++i) {  // U⁻¹ × L⁻¹
        for (int j = 0; j < n; ++j) {
            D sum = D(0);
            for (int k = i > j ? i : j; k < n; ++k) sum += (j == k ? D(1) : at(j, k)) * at(k, i);
            at(j, i) = sum;
        }
    }
    return true;
}

}  // namespace zovek
