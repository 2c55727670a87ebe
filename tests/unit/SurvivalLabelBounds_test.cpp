// The labels the survival lanes decide from bounded prefix sums: wherever a lane's labels are
// decided they are those of the logrank walks themselves, at critical values far from every
// cell's statistic and at the statistics themselves and one ulp either side; and a lane whose
// cell sits exactly on the critical value is always left open to the walks.
#include "stats/engine/survival/SurvivalLabelBounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "BlockKernelTestData.hpp"
#include "stats/LogrankWalk.hpp"
#include "stats/SurvivalGroupObject.hpp"
#include "stats/engine/survival/SurvivalTraitBlock.hpp"

namespace zovek {
namespace {

struct BoundCase {
    const char* what;
    std::size_t subjects;
    double missing;
    unsigned timeLevels;  // distinct times: few levels make long runs of ties
    double censored;      // probability that a subject is censored
};

constexpr std::size_t kLanes = 9;
constexpr std::uint64_t kMinGroup = 2;

/// A pair of three-code markers on permuted lanes of one survival table, with the cells of the
/// pair in the lanes' layout and each lane's logrank sums of every cell from the walk itself.
class BoundFixture {
  public:
    explicit BoundFixture(const BoundCase& c) : block_(c.subjects, kLanes) {
        std::mt19937 rng(static_cast<unsigned>(c.subjects * 7 + c.timeLevels));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<GenotypeCode> a(c.subjects);
        std::vector<GenotypeCode> b(c.subjects);
        std::vector<SurvivalObject> observed;
        for (std::size_t s = 0; s < c.subjects; ++s) {
            a[s] = unit(rng) < c.missing ? kMissingGenotype : static_cast<GenotypeCode>(rng() % 3);
            b[s] = unit(rng) < c.missing ? kMissingGenotype : static_cast<GenotypeCode>(rng() % 3);
            // The subjects of code 2 at the first marker are all censored: cells without events.
            observed.push_back({std::floor(c.timeLevels * unit(rng) / (1 + std::max<int>(0, b[s]))),
                                a[s] == 2 || unit(rng) < c.censored});
        }
        traits_.assign(kLanes, observed);
        const auto orders = zovek_test::kernelTestLaneOrders(c.subjects, kLanes, rng);
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            for (std::size_t s = 0; s < c.subjects; ++s)
                traits_[lane][s] = observed[orders[lane][s]];
            block_.setLane(lane, traits_[lane]);
        }

        size_.assign(9, 0);
        cellOf_.assign(c.subjects, kNoLaneCell);
        code_.assign(2 * (c.subjects + 1), kNoLaneCell);
        for (std::size_t s = 0; s < c.subjects; ++s) {
            if (a[s] == kMissingGenotype || b[s] == kMissingGenotype) continue;
            cellOf_[s] = static_cast<std::uint32_t>(a[s] * 3 + b[s]);
            ++size_[cellOf_[s]];
            ++subjects_;
            code_[2 * s] = cellOf_[s];
            code_[2 * s + 1] = cellOf_[s] | kLaneEvent;
        }
        for (std::size_t cell = 0; cell < 9; ++cell) {
            if (size_[cell] >= kMinGroup && subjects_ - size_[cell] >= kMinGroup)
                tested_.cell[tested_.count++] = static_cast<std::uint8_t>(cell);
        }
        walkEveryLane();
    }

    SurvivalLaneCells cells() const {
        SurvivalLaneCells cells;
        cells.cells = 9;
        cells.cellCode = code_.data();
        cells.size = size_.data();
        cells.subjects = subjects_;
        return cells;
    }

    /// The bounded labels at `criticalValue`; the open lanes' bits in `open`.
    void bounded(double criticalValue, std::vector<std::uint64_t>& high,
                 std::vector<std::uint64_t>& low, std::uint64_t& open) const {
        high.assign(kLanes, 0);
        low.assign(kLanes, 0);
        boundedLaneLabels(block_.laneOrder(), cells(), tested_, criticalValue, high.data(),
                          low.data(), open);
    }

    /// The walk's labels of `lane` at `criticalValue`, H bits in `high` and L bits in `low`.
    void walked(std::size_t lane, double criticalValue, std::uint64_t& high,
                std::uint64_t& low) const {
        high = low = 0;
        for (std::size_t k = 0; k < tested_.count; ++k) {
            const std::uint8_t cell = tested_.cell[k];
            const LogrankSums& s = sums_[lane][cell];
            if (s.denZ <= 0.0 || logrankChiSquare(s) <= criticalValue) continue;
            (s.numZ > 0.0 ? high : low) |= std::uint64_t{1} << cell;
        }
    }

    /// The statistic of every tested cell on every lane that has a variance.
    std::vector<std::pair<std::size_t, double>> statistics() const {
        std::vector<std::pair<std::size_t, double>> all;
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            for (std::size_t k = 0; k < tested_.count; ++k) {
                const LogrankSums& s = sums_[lane][tested_.cell[k]];
                if (s.denZ > 0.0) all.emplace_back(lane, logrankChiSquare(s));
            }
        }
        return all;
    }

  private:
    void walkEveryLane() {
        std::vector<std::uint16_t> classOfCell(9);
        std::iota(classOfCell.begin(), classOfCell.end(), std::uint16_t{0});
        const std::vector<std::uint16_t> tested(tested_.cell, tested_.cell + tested_.count);
        sums_.resize(kLanes);
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            std::vector<SurvivalGroupObject> group_vect;
            for (std::uint32_t s : block_.timeOrder(lane)) {
                if (cellOf_[s] == kNoLaneCell) continue;
                group_vect.push_back({traits_[lane][s].time, traits_[lane][s].censoring,
                                      static_cast<std::uint16_t>(cellOf_[s])});
            }
            walkLogrank(group_vect, classOfCell, 9, tested, sums_[lane]);
        }
    }

    SurvivalTraitBlock block_;
    std::vector<std::vector<SurvivalObject>> traits_;
    std::vector<std::uint32_t> cellOf_;
    std::vector<std::uint32_t> code_;
    std::vector<std::uint64_t> size_;
    std::uint64_t subjects_ = 0;
    SurvivalTestedCells tested_;
    std::vector<std::vector<LogrankSums>> sums_;
};

class SurvivalLabelBoundsTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(SurvivalLabelBoundsTest, DecidedLabelsAreTheWalksAndTheBoundaryStaysOpen) {
    const BoundFixture fixture(GetParam());
    std::vector<std::uint64_t> high;
    std::vector<std::uint64_t> low;
    std::uint64_t open = 0;
    const auto labelsMatch = [&](double criticalValue, const std::string& what) {
        fixture.bounded(criticalValue, high, low, open);
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            if ((open >> lane) & 1) continue;
            std::uint64_t walkedHigh = 0;
            std::uint64_t walkedLow = 0;
            fixture.walked(lane, criticalValue, walkedHigh, walkedLow);
            EXPECT_EQ(high[lane], walkedHigh) << what << ", lane " << lane;
            EXPECT_EQ(low[lane], walkedLow) << what << ", lane " << lane;
        }
    };

    // Far from every statistic the bound decides every lane.
    for (double criticalValue : {3.841458820694124, 6.634896601021214, 0.45493642311957}) {
        labelsMatch(criticalValue, "critical value " + std::to_string(criticalValue));
        EXPECT_EQ(open, 0u) << criticalValue;
    }
    const auto statistics = fixture.statistics();
    ASSERT_FALSE(statistics.empty());
    for (const auto& [lane, chi] : statistics) {
        const std::string what = "lane " + std::to_string(lane) + " on its statistic";
        labelsMatch(chi, what);
        EXPECT_TRUE((open >> lane) & 1) << what;
        labelsMatch(std::nextafter(chi, 0.0), what + ", one ulp below");
        labelsMatch(std::nextafter(chi, std::numeric_limits<double>::infinity()),
                    what + ", one ulp above");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Data, SurvivalLabelBoundsTest,
    ::testing::Values(BoundCase{"no ties, no missing", 240, 0.0, 1000000, 0.1},
                      BoundCase{"ties, no missing", 120, 0.0, 9, 0.4},
                      BoundCase{"ties and missing genotypes", 160, 0.05, 14, 0.3},
                      BoundCase{"no ties, missing genotypes", 200, 0.02, 1000000, 0.2}),
    [](const ::testing::TestParamInfo<BoundCase>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

}  // namespace
}  // namespace zovek
