// The maxT procedure: scan, permutation counts, result and exchange files.
#pragma once

namespace zovek {

class MaxT {
public:
    /// Runs the whole maxT procedure of the run settings.
    MaxT();
};

}  // namespace zovek
