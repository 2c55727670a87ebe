// Conversions that fail or race: a failure leaves both earlier output files as they were,
// conversions writing the same two files at the same time leave a matching pair, and a
// pedigree line far longer than the map file is refused with the line it stands on.
#include <algorithm>
#include <thread>

#include "ConversionInputs.hpp"
#include "ZovekRun.hpp"

namespace zovek_test {
namespace {

// Runs the PLINK conversion through the real program where writing or reading goes wrong, then
// compares the exit status, the message and what the folder holds. The two tests about output
// files repeat their scenario for both input forms listed here, while the pedigree test uses only
// the pedigree and map form. Each scenario starts by emptying and recreating the fixture's folder,
// so it never sees files of the one before.
constexpr PlinkForm kForms[] = {PlinkForm::PedMap, PlinkForm::Binary};

class ConversionFaults : public ZovekRun {};

// One of out and tr names the folder "taken"; the other names a file that the earlier conversion
// has already written and that must survive.
struct FolderTarget {
    const char* name;
    const char* out;
    const char* tr;
};

TEST_F(ConversionFaults, OutputNamingAFolderLeavesBothEarlierFiles) {
    const FolderTarget targets[] = {
        {"data file", "taken", "codes.txt"},
        {"translation file", "data.txt", "taken"},
    };
    for (const PlinkForm form : kForms) {
        for (const FolderTarget& target : targets) {
            SCOPED_TRACE(std::string(formName(form)) + ", folder as " + target.name);
            fs::remove_all(dir);
            fs::create_directory(dir);
            writeInputs(dir, plinkFiles(form, "old", {"o1", "o2"}));
            ASSERT_EQ(run(conversionArgs(form, "old", "data.txt", "codes.txt")).status, 0);
            // Three markers against the earlier two, so an output file replaced by the refused run
            // would differ from the old one.
            writeInputs(dir, plinkFiles(form, "new", {"n1", "n2", "n3"}));
            fs::create_directory(dir / "taken");
            // Taken once the new inputs and the folder exist, so any difference found later comes
            // from the refused run.
            const auto before = snapshotFiles(dir);

            const RunResult r = run(conversionArgs(form, "new", target.out, target.tr));
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, "ERROR! Unable to write the file taken\n");
            EXPECT_EQ(snapshotFiles(dir), before);
            EXPECT_TRUE(fs::is_directory(dir / "taken"));
        }
    }
}

TEST_F(ConversionFaults, SimultaneousConversionsLeaveAMatchingPair) {
    for (const PlinkForm form : kForms) {
        SCOPED_TRACE(formName(form));
        fs::remove_all(dir);
        fs::create_directory(dir);
        const std::vector<std::string> markersA = {"a1", "a2"};
        const std::vector<std::string> markersB = {"b1", "b2", "b3"};
        writeInputs(dir, plinkFiles(form, "a", markersA));
        writeInputs(dir, plinkFiles(form, "b", markersB));
        const std::vector<std::string> inputs = files();
        for (int trial = 0; trial < 60; ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            RunResult a;
            // The thread writes a, so the join has to come before a is read. It also has to come
            // before the first ASSERT, which returns from the test on failure: destroying a thread
            // that is still joinable ends the whole process.
            std::thread other([&] { a = run(conversionArgs(form, "a", "data.txt", "codes.txt")); });
            const RunResult b = run(conversionArgs(form, "b", "data.txt", "codes.txt"));
            other.join();
            ASSERT_EQ(a.status, 0) << a.out;
            ASSERT_EQ(b.status, 0) << b.out;
            const std::vector<std::string> data = dataFileMarkers(read("data.txt"));
            // Either conversion may finish last, so both marker lists are accepted. They share no
            // name, so a data file of one beside a translation file of the other fails the next
            // check.
            ASSERT_TRUE(data == markersA || data == markersB);
            ASSERT_EQ(translationFileMarkers(read("codes.txt")), data);
            std::vector<std::string> expected = inputs;
            expected.insert(expected.end(), {"codes.txt", "data.txt"});
            std::sort(expected.begin(), expected.end());
            // Beyond the inputs and the two outputs nothing may remain, such as a leftover
            // temporary file.
            ASSERT_EQ(files(), expected);
        }
    }
}

struct LongLine {
    const char* name;
    std::string ped;
    std::string message;
};

TEST_F(ConversionFaults, PedigreeLineFarLongerThanTheMapIsRefused) {
    const std::string head = "f i 0 0 1 2";
    std::string extra;  // 50000 genotypes
    for (int k = 0; k < 50000; ++k) extra += " A G";
    // The two genotypes of "A A C C" and the 50000 of extra make the 50002 in the messages. In the
    // last case "AG G" is a full pair, so the number of fields stays even and only the length of
    // AG is at fault.
    const std::vector<LongLine> cases = {
        {"later line", head + " A A C C\n" + head + " A A C C" + extra + "\n",
         "ERROR! In the ped file x.ped, line 2: 50002 genotypes where line 1 has 2"},
        {"first line against a later one", head + " A A C C" + extra + "\n" + head + " A A C C\n",
         "ERROR! In the ped file x.ped, line 2: 2 genotypes where line 1 has 50002"},
        {"every line", head + " A A C C" + extra + "\n" + head + " A A C C" + extra + "\n",
         "ERROR! The amount of SNPs in the ped file (50002) is different than the amount of SNPs "
         "in the map file (2)"},
        // The fields past the markers of the map file are still checked, in their order.
        {"odd number of fields at the end", head + " A A C C" + extra + " A\n",
         "ERROR! In the ped file x.ped, line 1: an odd number of allele fields"},
        {"long allele field at the end", head + " A A C C" + extra + " AG G" + extra + "\n",
         "ERROR! In the ped file x.ped, line 1: the allele field AG is longer than one "
         "character"},
    };
    for (const LongLine& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        write("x.ped", c.ped);
        write("x.map", "1 m1 0 1\n1 m2 0 2\n");
        const RunResult r = run(conversionArgs(PlinkForm::PedMap, "x", "data.txt", "codes.txt"));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, c.message + "\n");
        // A refused pedigree leaves neither output file behind, not even an empty one.
        EXPECT_EQ(files(), (Args{"x.map", "x.ped"}));
    }
}

}  // namespace
}  // namespace zovek_test
