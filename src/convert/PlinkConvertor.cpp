// Placeholder until the conversion lands.
#include "convert/PlinkConvertor.hpp"

namespace zovek {

PlinkConvertor::PlinkConvertor(const std::string&, const std::string&, const std::string&,
                               const std::string&, DataTypeOption) {}

}  // namespace zovek
