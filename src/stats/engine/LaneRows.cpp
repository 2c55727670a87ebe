// Storage of lane-interleaved block values.
#include "stats/engine/LaneRows.hpp"

#include <cstdint>
#include <string>

#include "app/ZovekError.hpp"

namespace zovek {

// The stride rounds up to whole groups: 10 lanes give (10 + 7) / 8 * 8 = 16. One lane still has
// stride 8, but a row step of 1.
LaneRows::LaneRows(std::size_t rows, std::size_t lanes)
    : rows_(rows),
      lanes_(lanes),
      stride_((lanes + kLaneGroup - 1) / kLaneGroup * kLaneGroup),
      rowStep_(lanes == 1 ? 1 : kLaneGroup) {
    if (lanes == 0 || lanes > kMaxLanes) {
        throw ZovekError("ERROR! A block of trait vectors holds 1 to " + std::to_string(kMaxLanes) +
                         " lanes, not " + std::to_string(lanes));
    }
    // The kernels address rows by 32-bit offsets.
    if (rows_ * stride_ > UINT32_MAX) {
        throw ZovekError("ERROR! A block of trait vectors is too large: " + std::to_string(rows) +
                         " rows of " + std::to_string(lanes) + " lanes");
    }
    // With 10 lanes this is 16 doubles per row; with one lane the padding drops out, rows * 8 / 8
    // * 1, leaving one.
    values_.assign(rows_ * stride_ / kLaneGroup * rowStep_, 0.0);
}

}  // namespace zovek
