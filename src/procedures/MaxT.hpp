// The maxT procedure: the scan that keeps the largest statistics, the step-down maxT permutation
// counts, the result file, the computation information, and the files exchanged by the three
// steps of a parallel run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "procedures/ResultRecords.hpp"

namespace zovek {

class PermutationMaxima;

class MaxT {
public:
    /// Runs the whole maxT procedure of the run settings: sequentially, or one parallel step.
    MaxT();

    /// The `resultSizeParam` largest statistics of all markers or pairs, largest first (ties
    /// in enumeration order). Lowers `resultSizeParam` when fewer candidates exist.
    static std::vector<TestStat1DObject> compute1DTopVect();
    static std::vector<TestStat2DObject> compute2DTopVect();

    /// Per kept record, the permutations whose step-down maximum reaches its statistic. Shuffles
    /// the trait table in place `permutationParam` times from `srand(randomParam)`. `maxima`,
    /// when given, notes the largest statistic of every permutation.
    static std::vector<std::uint16_t> compute1DPVect(std::vector<TestStat1DObject> top_vect,
                                                     PermutationMaxima* maxima = nullptr);
    static std::vector<std::uint16_t> compute2DPVect(std::vector<TestStat2DObject> top_vect,
                                                     PermutationMaxima* maxima = nullptr);

    /// Writes `outFile`: names, statistic and (count + 1) / (`permutationParam` + 1), the counts
    /// made non-decreasing down the list first; and the details file when the run names one,
    /// its cells taken on the trait table as it is, which must be the observed order.
    static void write1DOutputFile(std::vector<TestStat1DObject> top_vect,
                                  std::vector<std::uint16_t> p_vect);
    static void write2DOutputFile(std::vector<TestStat2DObject> top_vect,
                                  std::vector<std::uint16_t> p_vect);

    static void write1DComputationInfo(const std::vector<TestStat1DObject>& top_vect);
    static void write2DComputationInfo(const std::vector<TestStat2DObject>& top_vect);

    /// The top file `topFile`: one line per kept record, indices and the statistic in `%.100g`.
    static void write1DTopFile(const std::vector<TestStat1DObject>& top_vect);
    static void write2DTopFile(const std::vector<TestStat2DObject>& top_vect);
    /// Reads `topFile` back; throws on an unreadable file, a malformed line or a marker index
    /// outside the data file.
    static std::vector<TestStat1DObject> read1DTopFile();
    static std::vector<TestStat2DObject> read2DTopFile();

    /// The permutation file `permFile`: one count per line.
    static void writePermutfile(const std::vector<std::uint16_t>& p_vect);
    /// Sums the counts of the `permFilesAmount` files `permFilesPrefix`1.txt, 2.txt, ...; each
    /// must hold exactly `entryAmount` counts and the sums must fit in 16 bits.
    static std::vector<std::uint16_t> readPermutFiles(std::size_t entryAmount);
};

}  // namespace zovek
