// The survival pair statistic on all lanes of a block at once, or lane by lane where the lanes'
// times differ.
#include "stats/engine/survival/SurvivalBlockKernel.hpp"

#include <array>

#include "app/RunSettings.hpp"
#include "stats/CriticalValues.hpp"
#include "stats/SurvivalTestStat.hpp"

namespace zovek {
namespace {

/// The cells of a pair for the lane walks: false when the pair has too many cells or a code
/// outside its marker's categories, which the lane walks leave to the statistic itself.
template <class Codes1, class Codes2>
bool formLaneCells(Codes1 snp1, Codes2 snp2, std::size_t n, std::uint16_t dim1, std::uint16_t dim2,
                   std::vector<std::uint32_t>& cellCode,
                   std::array<std::uint64_t, kMaxLaneCells>& size, SurvivalLaneCells& cells) {
    cells.cells = static_cast<std::size_t>(dim1) * dim2;
    if (cells.cells > kMaxLaneCells) return false;
    cellCode.resize(2 * (n + 1));
    size.fill(0);
    std::uint64_t subjects = 0;
    for (std::size_t s = 0; s < n; ++s) {
        const GenotypeCode a = snp1[s];
        const GenotypeCode b = snp2[s];
        std::uint32_t cell = kNoLaneCell;
        if (a != kMissingGenotype && b != kMissingGenotype) {
            if (a < 0 || a >= dim1 || b < 0 || b >= dim2) return false;
            cell = static_cast<std::uint32_t>(a * dim2 + b);
            ++size[cell];
            ++subjects;
        }
        cellCode[2 * s] = cell;
        // A subject in no cell has no event in the pair's walks.
        cellCode[2 * s + 1] = cell == kNoLaneCell ? cell : cell | kLaneEvent;
    }
    // The subject that pads the lanes of a block belongs to no cell.
    cellCode[2 * n] = cellCode[2 * n + 1] = kNoLaneCell;
    cells.cellCode = cellCode.data();
    cells.size = size.data();
    cells.subjects = subjects;
    return true;
}

}  // namespace

SurvivalBlockKernel::SurvivalBlockKernel(const InputTables& tables, InstructionSet set)
    : tables_(tables), set_(set) {}

void SurvivalBlockKernel::marker(const SurvivalTraitBlock& block, std::uint64_t i,
                                 double* out) const {
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = SurvivalTestStat::computeSurvival1DTestStat(
            block.trait(lane), tables_.snp_matrix[i], tables_.dimension_vect[i], false);
    }
}

void SurvivalBlockKernel::pair(const SurvivalTraitBlock& block, std::uint64_t i, std::uint64_t j,
                               double* out) const {
    const GenotypeColumnView snp1 = tables_.snp_matrix[i];
    const GenotypeColumnView snp2 = tables_.snp_matrix[j];
    const std::uint16_t dim1 = tables_.dimension_vect[i];
    const std::uint16_t dim2 = tables_.dimension_vect[j];
    if (block.sharesTimes() && snp1.size() == block.laneOrder().positions &&
        snp2.size() == snp1.size()) {
        thread_local std::vector<std::uint32_t> cellCode;
        thread_local std::array<std::uint64_t, kMaxLaneCells> size;
        SurvivalLaneCells cells;
        const bool formed = withCodes(snp1, snp2, [&](auto codes1, auto codes2) {
            return formLaneCells(codes1, codes2, snp1.size(), dim1, dim2, cellCode, size, cells);
        });
        if (formed) {
            SurvivalLaneOptions options;
            options.minGroupSize = settings.minGroupSizeParam;
            options.criticalValue = chiSquare1DfCriticalValue(settings.pvalParam);
            options.analysis = settings.analysisOption;
            survivalPairOfLanes(set_, block.laneOrder(), cells, options, out);
            return;
        }
    }
    for (std::size_t lane = 0; lane < block.lanes(); ++lane) {
        out[lane] = SurvivalTestStat::computeSurvival2DTestStatInTimeOrder(
            block.trait(lane), block.timeOrder(lane), snp1, snp2, dim1, dim2, false);
    }
}

}  // namespace zovek
