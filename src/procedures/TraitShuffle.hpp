// The permutation of a trait table over the subjects, drawn from the system library's `rand`:
// for g = 1 .. N - 1, swap subject g with subject rand() mod (g + 1). With strata ("--within")
// the same rule runs within each stratum in turn, over its members in table order, so that a
// trait never leaves its stratum. A survival record and a multi-trait row move whole; the
// genotype columns never move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/InputTables.hpp"

namespace zovek {

template <class Value>
std::size_t subjectAmount(const std::vector<Value>& trait) {
    return trait.size();
}
inline std::size_t subjectAmount(const MultiTraitMatrix& trait) { return trait.rows(); }

template <class Value>
void swapSubjects(std::vector<Value>& trait, std::size_t a, std::size_t b) {
    std::swap(trait[a], trait[b]);
}
inline void swapSubjects(MultiTraitMatrix& trait, std::size_t a, std::size_t b) {
    trait.swapRows(a, b);
}

/// Shuffles `trait` in place among the subjects of each stratum, strata in order; the
/// members' places `members[0 .. k - 1]` take k - 1 calls of `rand`.
template <class Trait>
void shuffleWithinStrata(Trait& trait, const SubjectStrata& strata) {
    if (strata.subjectAmount() != subjectAmount(trait)) {
        throw std::logic_error("the strata and the trait table hold different subjects");
    }
    for (std::size_t s = 0; s < strata.strataAmount(); ++s) {
        const std::size_t* members = strata.membersBegin(s);
        const std::uint64_t k = static_cast<std::uint64_t>(strata.membersEnd(s) - members);
        for (std::uint64_t g = 1; g < k; ++g) {
            const std::uint64_t t = static_cast<std::uint64_t>(std::rand()) % (g + 1);
            swapSubjects(trait, members[t], members[g]);
        }
    }
}

/// Shuffles `trait` in place, continuing from its current order: within the strata of the
/// input tables when the run has any, else over all N subjects with N - 1 calls of `rand`.
template <class Trait>
void shuffleSubjects(Trait& trait) {
    if (!tables.strata.empty()) {
        shuffleWithinStrata(trait, tables.strata);
        return;
    }
    const std::uint64_t n = subjectAmount(trait);
    for (std::uint64_t g = 1; g < n; ++g) {
        const std::uint64_t t = static_cast<std::uint64_t>(std::rand()) % (g + 1);
        swapSubjects(trait, static_cast<std::size_t>(t), static_cast<std::size_t>(g));
    }
}

/// The run's seed converted to the unsigned int `srand` takes.
inline unsigned generatorSeed(std::uint64_t randomParam) {
    return static_cast<unsigned>(randomParam);
}

/// Seeds the generator with `generatorSeed(randomParam)`.
inline void seedPermutations(std::uint64_t randomParam) { std::srand(generatorSeed(randomParam)); }

}  // namespace zovek
