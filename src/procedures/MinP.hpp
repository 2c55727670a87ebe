// The minP procedure and the marginal permutation p-values.
#pragma once

namespace zovek {

class MinP {
public:
    /// Runs the minP procedure (`rawPOnly` false) or the marginal p-values (`rawPOnly` true).
    explicit MinP(bool rawPOnly);
};

}  // namespace zovek
