// Storage of the process-wide run settings.
#include "app/RunSettings.hpp"

namespace zovek {

RunSettings settings;

}  // namespace zovek
