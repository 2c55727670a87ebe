// The files a run will write (result file, top file, permutation file, and the details file,
// permutation maxima file and run log when named), each with the message its writer gives when
// it cannot create it, and the check, before the first statistic, that every one of them can be
// created: a folder that is missing or read-only would otherwise be found only after the whole
// scan and every permutation.
#pragma once

#include <string>
#include <vector>

namespace zovek {

/// The messages of a result, top or permutation file that cannot be created.
std::string resultFileOpenFailure();
std::string topFileOpenFailure();
std::string permFileOpenFailure();
/// The messages of a details file, permutation maxima file or run log that cannot be created.
std::string detailsFileOpenFailure();
std::string permMaximaFileOpenFailure();
std::string logFileOpenFailure();

/// A file the run of the settings writes, with the message of its writer.
struct PlannedOutputObject {
    std::string path;
    std::string openFailureMessage;
};

/// The files of this run: the result file of a sequential run or of parallel step 3, the top
/// file of step 1, the permutation file of step 2; then the details file, the permutation
/// maxima file and the run log when the command line names them, in this order.
std::vector<PlannedOutputObject> plannedOutputs();

/// Creates and removes the temporary file of every planned output in its folder; throws the
/// writer's own message for the first that cannot be created.
void checkPlannedOutputs();

}  // namespace zovek
