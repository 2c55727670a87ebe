// Storage of the process-wide input tables.
#include "app/InputTables.hpp"

namespace zovek {

InputTables tables;

}  // namespace zovek
