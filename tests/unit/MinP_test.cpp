// The minP and marginal procedures: replayed permutations, marginal counts, the sorted walk and
// the step-down minP counts, each checked against a direct computation from the statistics.
#include "procedures/MinP.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "MaxTFixture.hpp"
#include "procedures/MaxT.hpp"
#include "procedures/MinPCounts.hpp"
#include "procedures/TraitShuffle.hpp"
#include "stats/BinaryTestStat.hpp"
#include "stats/ContinuousTestStat.hpp"

namespace zovek {
namespace {

using zovek_test::ProcedureTest;

TEST(MinPWalk, EqualStatisticsShareTheCountOfTheirRun) {
    // Data sets 0..2 are permutations with 9, 7, 2; data set 3 is the observed 7. Sorted:
    // 9, 7, 7, 2, so the counts are 1, 3, 3, 4.
    std::vector<TestStat1DObject> test_vect = {{9.0, 0}, {7.0, 1}, {2.0, 2}, {7.0, 3}};
    std::vector<PermutationCount> q_vect(4, 4);
    lowerDataSetMinima(test_vect, q_vect);
    EXPECT_EQ(q_vect, (std::vector<PermutationCount>{1, 3, 4, 3}));

    // Only smaller counts replace a data set's minimum.
    test_vect = {{1.0, 0}, {5.0, 1}, {3.0, 2}, {3.0, 3}};
    lowerDataSetMinima(test_vect, q_vect);
    EXPECT_EQ(q_vect, (std::vector<PermutationCount>{1, 1, 3, 3}));
}

/// Every candidate's statistic on every data set (stored permutations, then the observed data),
/// computed straight from the statistic and an own replay of the shuffles.
class MinPReference : public ProcedureTest {
protected:
    void prepare(DataTypeOption dataType, std::uint16_t dimension) {
        if (dataType == DataTypeOption::Binary) {
            makeBinaryData(90, 6, 31);
        } else {
            makeContinuousData(90, 6, 31);
        }
        useHloSettings(dataType, dimension);
        settings.permutationParam = 40;
        settings.randomParam = 5;
        settings.expertHashTableParam = 2;
    }

    template <class Trait>
    std::vector<Trait> replayPermutations(const Trait& observed) const {
        std::vector<Trait> rows;
        std::srand(5);
        for (int p = 0; p < settings.permutationParam; ++p) {
            Trait row = observed;
            for (std::size_t g = 1; g < row.size(); ++g) {
                std::swap(row[static_cast<std::size_t>(std::rand()) % (g + 1)], row[g]);
            }
            rows.push_back(row);
        }
        rows.push_back(observed);
        return rows;
    }

    /// statistics[c][d]: candidate c (enumeration order) on data set d.
    std::vector<std::vector<double>> statistics(std::vector<MarkerPair>& candidates) const {
        const auto& t = tables;
        std::vector<std::vector<double>> result;
        const bool binary = settings.dataTypeOption == DataTypeOption::Binary;
        const auto binaryRows = replayPermutations(t.binary_diagnostic_vect);
        const auto continuousRows = replayPermutations(t.continuous_diagnostic_vect);
        for (std::uint64_t i = 0; i < 6; ++i) {
            for (std::uint64_t j = settings.dimensionParam == 2 ? i + 1 : i;
                 j < (settings.dimensionParam == 2 ? 6u : i + 1); ++j) {
                candidates.push_back({i, j});
                std::vector<double> values;
                for (std::size_t d = 0; d <= settings.permutationParam; ++d) {
                    const auto& a = t.snp_matrix[i];
                    const auto& b = t.snp_matrix[j];
                    const auto da = t.dimension_vect[i];
                    const auto db = t.dimension_vect[j];
                    if (binary && settings.dimensionParam == 2) {
                        values.push_back(BinaryTestStat::computeBinary2DTestStat(
                            binaryRows[d], a, b, da, db, t.affected_amount, t.unaffected_amount,
                            false));
                    } else if (binary) {
                        values.push_back(BinaryTestStat::computeBinary1DTestStat(
                            binaryRows[d], a, da, t.affected_amount, t.unaffected_amount, false));
                    } else if (settings.dimensionParam == 2) {
                        values.push_back(ContinuousTestStat::computeContinuous2DTestStat(
                            continuousRows[d], a, b, da, db, false));
                    } else {
                        values.push_back(ContinuousTestStat::computeContinuous1DTestStat(
                            continuousRows[d], a, da, false));
                    }
                }
                result.push_back(values);
            }
        }
        return result;
    }

    /// Count of data set d for one candidate: its statistics reaching the one of d.
    static PermutationCount countOf(const std::vector<double>& values, std::size_t d) {
        return static_cast<PermutationCount>(std::count_if(
            values.begin(), values.end(), [&](double v) { return v >= values[d]; }));
    }

    template <class Record>
    void checkAgainstReference(const std::vector<Record>& top_vect,
                               const std::vector<PermutationCount>& p_vect) {
        std::vector<MarkerPair> candidates;
        const auto values = statistics(candidates);
        const std::size_t P = settings.permutationParam;
        const auto same = [](const Record& r, const MarkerPair& c) {
            if constexpr (std::is_same_v<Record, PValue2DObject>) return r.i == c.i && r.j == c.j;
            return r.i == c.i;
        };
        // Marginal counts: the kept ones are the smallest, and each is its candidate's count.
        std::vector<PermutationCount> marginal;
        for (const auto& v : values) marginal.push_back(countOf(v, P));
        std::vector<PermutationCount> sorted = marginal;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t b = 0; b < top_vect.size(); ++b) {
            EXPECT_EQ(top_vect[b].value, sorted[b]) << b;
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                if (same(top_vect[b], candidates[c])) {
                    EXPECT_EQ(top_vect[b].value, marginal[c]);
                }
            }
        }
        // Step-down minP: record b counts the data sets whose smallest count over the
        // candidates not kept and the kept records b..R-1 is at most its own count.
        for (std::size_t b = 0; b < top_vect.size(); ++b) {
            PermutationCount amount = 0;
            for (std::size_t d = 0; d <= P; ++d) {
                PermutationCount minimum = static_cast<PermutationCount>(P + 1);
                for (std::size_t c = 0; c < candidates.size(); ++c) {
                    const auto kept = std::find_if(top_vect.begin(), top_vect.end(),
                                                   [&](const Record& r) { return same(r, candidates[c]); });
                    if (kept != top_vect.end() && static_cast<std::size_t>(kept - top_vect.begin()) < b) {
                        continue;
                    }
                    minimum = std::min(minimum, countOf(values[c], d));
                }
                if (minimum <= top_vect[b].value) ++amount;
            }
            EXPECT_EQ(p_vect[b], amount) << b;
        }
    }
};

TEST_F(MinPReference, BinaryPairs) {
    prepare(DataTypeOption::Binary, 2);
    settings.resultSizeParam = 4;
    MinP procedure(true);
    const auto top_vect = procedure.compute2DTopVect();
    checkAgainstReference(top_vect, procedure.compute2DPVect(top_vect));
}

TEST_F(MinPReference, ContinuousMarkers) {
    prepare(DataTypeOption::Continuous, 1);
    settings.resultSizeParam = 3;
    MinP procedure(true);
    const auto top_vect = procedure.compute1DTopVect();
    checkAgainstReference(top_vect, procedure.compute1DPVect(top_vect));
}

TEST_F(MinPReference, AnUndercutRecordOfCountOneKeepsCountOne) {
    // A single, strongly associated marker: no permutation reaches its statistic, so only the
    // observed data set has a count of 1 and the adjusted count is 1 as well.
    makeContinuousData(90, 1, 12);
    useHloSettings(DataTypeOption::Continuous, 1);
    for (auto& value : tables.continuous_diagnostic_vect) value *= 0.2;
    for (std::size_t s = 0; s < 90; ++s) {
        tables.continuous_diagnostic_vect[s] += 3.0 * tables.snp_matrix[0][s];
    }
    settings.resultSizeParam = 1;
    settings.permutationParam = 19;
    settings.randomParam = 2;
    MinP procedure(false);
    const auto top_vect = procedure.compute1DTopVect();
    ASSERT_EQ(top_vect.size(), 1u);
    EXPECT_EQ(top_vect[0].value, 1u);
    EXPECT_EQ(procedure.compute1DPVect(top_vect), std::vector<PermutationCount>{1});
    EXPECT_EQ(read("result.txt"), "SNP        pValue\nm0         0.05\n");
}

TEST_F(MinPReference, FirstPermutationIsTheOneOfMaxT) {
    // The reference tests above use the replayed rows, each restarting from the input order;
    // the maxT counts shuffle the table itself, so only their first permutation agrees.
    prepare(DataTypeOption::Binary, 1);
    settings.resultSizeParam = 1;
    settings.permutationParam = 2;
    const auto rows = replayPermutations(tables.binary_diagnostic_vect);
    settings.permutationParam = 1;
    MaxT::compute1DPVect(MaxT::compute1DTopVect());
    EXPECT_EQ(tables.binary_diagnostic_vect, rows[0]);
    shuffleSubjects(tables.binary_diagnostic_vect);
    EXPECT_NE(tables.binary_diagnostic_vect, rows[1]);
}

}  // namespace
}  // namespace zovek
