// Placeholder until the minP procedure lands.
#include "procedures/MinP.hpp"

namespace zovek {

MinP::MinP(bool) {}

}  // namespace zovek
