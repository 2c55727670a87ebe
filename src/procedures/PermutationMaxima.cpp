// The maxima file of "--perm-maxima".
#include "procedures/PermutationMaxima.hpp"

#include "app/AtomicOutputFile.hpp"
#include "app/RunSettings.hpp"
#include "procedures/PlannedOutputs.hpp"
#include "procedures/ResultFileWriter.hpp"

namespace zovek {

// Sends the maxima in the order they were noted through a temporary file that commit renames; 17
// significant digits let every finite double read back exactly.
void PermutationMaxima::write() const {
    AtomicOutputFile file(settings.permMaximaFile, permMaximaFileOpenFailure());
    for (const double maximum : maxima_) file.stream() << formatGeneral(maximum, 17) << '\n';
    file.commit();
}

}  // namespace zovek
