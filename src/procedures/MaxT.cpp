// Placeholder until the maxT procedure lands.
#include "procedures/MaxT.hpp"

namespace zovek {

MaxT::MaxT() {}

}  // namespace zovek
