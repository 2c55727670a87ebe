// Random genotype tables and permuted lane orders for the differential tests of the block
// kernels, and the bitwise comparison of every kernel version's lanes with the statistic.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "stats/engine/InstructionSet.hpp"

namespace zovek_test {

/// Wanted number of codes per marker: 0 stands for a marker whose codes are all missing, 4 and 5
/// for wide markers, whose cells the kernels form from the genotype columns.
inline const std::vector<int> kKernelTestMarkerCodes = {3, 2, 3, 1, 0, 4, 5};

/// Fills the genotype columns with random codes, each missing with probability `missing`, and
/// sets `dimension_vect` as the data-file reader does (largest code plus one, at least 1).
inline void fillKernelTestGenotypes(zovek::InputTables& t, std::size_t subjects, double missing,
                                    std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    t.snp_matrix.clear();
    t.dimension_vect.clear();
    t.snp_names.clear();
    for (int codes : kKernelTestMarkerCodes) {
        zovek::GenotypeColumn column(subjects, zovek::kMissingGenotype);
        std::uint16_t dim = 1;
        for (std::size_t s = 0; s < subjects; ++s) {
            if (codes == 0 || unit(rng) < missing) continue;
            column[s] = static_cast<zovek::GenotypeCode>(rng() % codes);
            dim = std::max<std::uint16_t>(dim, column[s] + 1);
        }
        t.snp_names.push_back("m" + std::to_string(t.snp_matrix.size()));
        t.snp_matrix.push_back(column);
        t.dimension_vect.push_back(dim);
    }
}

/// Subject orders of the lanes: lane 0 keeps the input order, every other lane is a shuffle.
inline std::vector<std::vector<std::size_t>> kernelTestLaneOrders(std::size_t subjects,
                                                                  std::size_t lanes,
                                                                  std::mt19937& rng) {
    std::vector<std::vector<std::size_t>> orders(lanes, std::vector<std::size_t>(subjects));
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        std::iota(orders[lane].begin(), orders[lane].end(), std::size_t{0});
        if (lane != 0) std::shuffle(orders[lane].begin(), orders[lane].end(), rng);
    }
    return orders;
}

/// Equal as stored bits, so that a NaN or a negative zero is no match for anything else.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// Runs `run(kernel, out)` for every kernel (one per instruction-set version) and requires
/// out[lane] to have the bits of `statistic(traits[lane])`; reports the first lane that does not
/// as a test failure and returns false.
template <class Kernel, class Trait, class Statistic, class Run>
bool kernelMatchesStatistic(const std::vector<Kernel>& kernels, const std::vector<Trait>& traits,
                            const std::string& what, Statistic statistic, Run run) {
    std::vector<double> expected(traits.size());
    std::vector<double> out(traits.size());
    for (std::size_t lane = 0; lane < traits.size(); ++lane)
        expected[lane] = statistic(traits[lane]);
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        run(kernels[k], out.data());
        for (std::size_t lane = 0; lane < traits.size(); ++lane) {
            if (sameBits(out[lane], expected[lane])) continue;
            std::ostringstream message;
            message.precision(17);
            message << what << ", "
                    << zovek::instructionSetName(zovek::supportedInstructionSets()[k])
                    << ", " << traits.size() << " lanes, lane " << lane << ": kernel " << out[lane]
                    << ", statistic " << expected[lane];
            ADD_FAILURE() << message.str();
            return false;
        }
    }
    return true;
}

}  // namespace zovek_test
