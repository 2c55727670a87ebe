// One subject of a survival pair statistic: its follow-up time, censoring flag and genotype
// cell, the unit that the logrank walks visit in time order.
#pragma once

#include <cstdint>

namespace zovek {

struct SurvivalGroupObject {
    double time = 0.0;
    bool censoring = false;   ///< true: censored, false: event observed
    std::uint16_t group = 0;  ///< cell index: code at the first marker × dim2 + code at the second
};

}  // namespace zovek
