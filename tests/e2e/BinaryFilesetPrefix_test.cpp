// The "-bfile" prefix of a binary fileset conversion given with the extension of one of its
// files, and the message of a fileset none of whose files exists.
#include <algorithm>

#include "ConversionInputs.hpp"
#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

class BinaryFilesetPrefix : public ZovekRun {
  protected:
    void writeFileset(const std::string& prefix) const {
        for (const auto& [name, content] : plinkFiles(PlinkForm::Binary, prefix, {"m1", "m2"})) {
            write(name, content);
        }
    }
};

struct GivenPrefix {
    const char* fileset;  ///< the prefix of the files written
    const char* given;    ///< the "-bfile" argument
};

TEST_F(BinaryFilesetPrefix, PrefixWithAFileExtensionConvertsTheSameFileset) {
    writeFileset("study");
    ASSERT_EQ(
        run(conversionArgs(PlinkForm::Binary, "study", "plain.txt", "plain_codes.txt")).status, 0);
    const GivenPrefix cases[] = {
        {"study", "study.bed"},
        {"study", "study.bim"},
        {"study", "study.fam"},
        // A prefix that ends in ".bed" itself is taken as it is.
        {"study.bed", "study.bed"},
    };
    for (const GivenPrefix& c : cases) {
        SCOPED_TRACE(std::string(c.fileset) + " as " + c.given);
        writeFileset(c.fileset);
        const RunResult r =
            run(conversionArgs(PlinkForm::Binary, c.given, "data.txt", "codes.txt"));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read("data.txt"), read("plain.txt"));
        EXPECT_EQ(read("codes.txt"), read("plain_codes.txt"));
    }
}

struct MissingFileset {
    const char* given;
    Args present;  ///< files of the fileset "study" that exist, sorted
    std::string message;
};

TEST_F(BinaryFilesetPrefix, MissingFilesetNamesTheFilesLookedFor) {
    const std::string none = "ERROR! Unable to open the binary fileset ";
    const std::vector<MissingFileset> cases = {
        {"study", {}, none + "study: none of the files study.bed, study.bim, study.fam exists"},
        {"study.bed",
         {},
         none + "study.bed: none of the files study.bed.bed, study.bed, study.bim, study.fam "
                "exists"},
        {"dir/study.fam",
         {},
         none + "dir/study.fam: none of the files dir/study.fam.bed, dir/study.bed, "
                "dir/study.bim, dir/study.fam exists"},
        // A fileset with some of its files is read as before: the missing file is named.
        {"study", {"study.bed", "study.fam"}, "ERROR! Unable to open the bim file"},
        {"study.bim", {"study.bim", "study.fam"}, "ERROR! Unable to open the bed file"},
    };
    for (const MissingFileset& c : cases) {
        SCOPED_TRACE(c.given);
        fs::remove_all(dir);
        fs::create_directory(dir);
        for (const auto& [name, content] : plinkFiles(PlinkForm::Binary, "study", {"m1"})) {
            if (std::find(c.present.begin(), c.present.end(), name) != c.present.end()) {
                write(name, content);
            }
        }
        const RunResult r =
            run(conversionArgs(PlinkForm::Binary, c.given, "data.txt", "codes.txt"));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, c.message + "\n");
        EXPECT_EQ(files(), c.present);
    }
}

}  // namespace
}  // namespace zovek_test
