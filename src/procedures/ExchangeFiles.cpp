// The files of a parallel maxT run: the top file written by step 1 and read by steps 2 and 3,
// and the permutation files written by step 2 and summed by step 3. Every reader refuses what
// it cannot use whole, so no step goes on with a partial list or partial counts.
#include <boost/lexical_cast.hpp>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "app/AtomicOutputFile.hpp"
#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"
#include "procedures/MaxT.hpp"
#include "procedures/PlannedOutputs.hpp"
#include "procedures/ResultFileWriter.hpp"

namespace zovek {

namespace {

/// Kept lists are indexed and counts are stored in 16 bits, like the settings that bound them.
constexpr std::size_t kLargest16Bit = std::numeric_limits<std::uint16_t>::max();

std::string indicesText(const Marker& m) { return std::to_string(m.i); }
std::string indicesText(const MarkerPair& p) {
    return std::to_string(p.i) + ' ' + std::to_string(p.j);
}

template <class Record>
void writeTopFile(const std::vector<Record>& top_vect) {
    AtomicOutputFile file(settings.topFile, topFileOpenFailure());
    for (const Record& record : top_vect) {
        // 100 significant digits give back the very bits of the statistic when read.
        file.stream() << indicesText(candidateOf(record)) << ' '
                      << formatGeneral(record.testStatValue, 100) << '\n';
    }
    file.commit();
}

ZovekError topFileError(std::size_t lineNumber, const std::string& line,
                        const std::string& problem) {
    return ZovekError("ERROR! Line " + std::to_string(lineNumber) + " of the topfile " +
                      settings.topFile + " " + problem + tabHint(line));
}

std::uint64_t readMarkerIndex(const std::string& field, std::size_t lineNumber,
                              const std::string& line) {
    const std::optional<std::uint64_t> index = readUnsigned64(field);
    if (!index) {
        throw topFileError(lineNumber, line,
                           "holds a marker index that is not a number: " + quotedField(field));
    }
    if (*index >= tables.snp_matrix.size()) {
        throw topFileError(lineNumber, line,
                           "names the marker index " + field + " but the data file has " +
                                           std::to_string(tables.snp_matrix.size()) + " markers");
    }
    return *index;
}

template <class Record>
std::vector<Record> readTopFile() {
    using Candidate = CandidateOf<Record>;
    constexpr std::size_t indexFields = candidateDimension<Candidate>;
    std::ifstream in(settings.topFile);
    if (!in.is_open()) {
        throw ZovekError::withDetail("Unable to open the topfile",
                                     openFailureDetail("topfile", settings.topFile));
    }

    std::vector<Record> top_vect;
    std::size_t lineNumber = 0;
    for (std::string line; readTextLine(in, line);) {
        ++lineNumber;
        if (line.empty()) continue;
        const std::vector<std::string> fields = splitFields(line);
        if (fields.size() < indexFields + 1) {
            throw topFileError(lineNumber, line,
                               "has too few fields for dimension " + std::to_string(indexFields));
        }
        Candidate candidate;
        candidate.i = readMarkerIndex(fields[0], lineNumber, line);
        if constexpr (indexFields == 2) candidate.j = readMarkerIndex(fields[1], lineNumber, line);
        const std::string& statisticText = fields[indexFields];
        double testStatValue = 0.0;
        try {
            testStatValue = boost::lexical_cast<double>(statisticText);
        } catch (const boost::bad_lexical_cast&) {
            throw topFileError(lineNumber, line,
                               "holds a statistic that is not a number: " +
                                   quotedField(statisticText));
        }
        // Step 1 writes finite statistics of at least 0; a NaN would beat no permutation and
        // get the smallest p-value.
        if (!std::isfinite(testStatValue) || testStatValue < 0.0) {
            throw topFileError(lineNumber, line,
                               "holds a statistic that no scan gives: " +
                                   quotedField(statisticText));
        }
        if (top_vect.size() == kLargest16Bit) {
            throw ZovekError("ERROR! The topfile " + settings.topFile + " holds more than " +
                             std::to_string(kLargest16Bit) + " entries");
        }
        top_vect.push_back(makeRecord<Record>(testStatValue, candidate));
    }
    if (in.bad()) throw ZovekError("ERROR! Unable to read the topfile " + settings.topFile);
    return top_vect;
}

/// The counts of one permutation file. The first file holds one count per non-empty line. In
/// a later file the k-th line holds the k-th count, an empty line standing for a count of 0,
/// except an empty last line, which only ends the file.
std::vector<std::uint16_t> readCounts(std::ifstream& in, const std::string& name, bool first) {
    std::vector<std::uint16_t> counts;
    std::size_t lineNumber = 0;
    bool lastLineEmpty = false;
    for (std::string line; readTextLine(in, line);) {
        ++lineNumber;
        lastLineEmpty = line.empty();
        if (line.empty()) {
            if (!first) counts.push_back(0);
            continue;
        }
        const std::vector<std::string> fields = splitFields(line);
        const std::optional<std::uint16_t> count =
            fields.size() == 1 ? readUnsigned16(fields[0]) : std::nullopt;
        if (!count) {
            throw ZovekError("ERROR! Line " + std::to_string(lineNumber) +
                             " of the permutation file " + name +
                             " is not a count: " + quotedField(line) + tabHint(line));
        }
        counts.push_back(*count);
    }
    if (in.bad()) throw ZovekError("ERROR! Unable to read the permutation file " + name);
    if (lastLineEmpty && !first) counts.pop_back();
    return counts;
}

}  // namespace

void MaxT::write1DTopFile(const std::vector<TestStat1DObject>& top_vect) {
    writeTopFile(top_vect);
}
void MaxT::write2DTopFile(const std::vector<TestStat2DObject>& top_vect) {
    writeTopFile(top_vect);
}

std::vector<TestStat1DObject> MaxT::read1DTopFile() { return readTopFile<TestStat1DObject>(); }
std::vector<TestStat2DObject> MaxT::read2DTopFile() { return readTopFile<TestStat2DObject>(); }

void MaxT::writePermutfile(const std::vector<std::uint16_t>& p_vect) {
    AtomicOutputFile file(settings.permFile, permFileOpenFailure());
    for (const std::uint16_t count : p_vect) file.stream() << count << '\n';
    file.commit();
}

std::vector<std::uint16_t> MaxT::readPermutFiles(std::size_t entryAmount) {
    std::vector<std::uint32_t> sums(entryAmount, 0);
    // The first file is read in any case, so a step 3 never reports counts of no file.
    const std::uint32_t fileAmount = std::max<std::uint32_t>(settings.permFilesAmount, 1);
    for (std::uint32_t number = 1; number <= fileAmount; ++number) {
        const std::string name = settings.permFilesPrefix + std::to_string(number) + ".txt";
        std::ifstream in(name);
        if (!in.is_open()) {
            throw ZovekError::withDetail(number == 1 ? "Unable to open the first permutation file"
                                                     : "Unable to open a permutation file",
                                         openFailureDetail("permutation file", name));
        }
        const std::vector<std::uint16_t> counts = readCounts(in, name, number == 1);
        if (counts.size() != entryAmount) {
            throw ZovekError("ERROR! The permutation file " + name + " holds " +
                             std::to_string(counts.size()) + " counts but the topfile " +
                             settings.topFile + " holds " + std::to_string(entryAmount) +
                             " entries");
        }
        for (std::size_t k = 0; k < entryAmount; ++k) {
            sums[k] += counts[k];
            if (sums[k] > kLargest16Bit) {
                throw ZovekError("ERROR! With the permutation file " + name + " the count of entry " +
                                 std::to_string(k + 1) + " exceeds 65535");
            }
        }
    }
    // A count above the permutations given with "-p" means that "-p" is not the total of the
    // step 2 runs; its p-values would exceed 1.
    for (std::size_t k = 0; k < entryAmount; ++k) {
        if (sums[k] > settings.permutationParam) {
            throw ZovekError("ERROR! The permutation files count " + std::to_string(sums[k]) +
                             " permutations for entry " + std::to_string(k + 1) +
                             ", more than the " + std::to_string(settings.permutationParam) +
                             " given with -p: give -p the total of the step 2 runs");
        }
    }
    return std::vector<std::uint16_t>(sums.begin(), sums.end());
}

}  // namespace zovek
