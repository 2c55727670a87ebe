// The kept results of the procedures: a maxT result is a statistic with its marker or pair, a
// minP or marginal result a permutation count with its marker or pair. Helpers map a record to
// its candidate and back, so the scans and writers are written once for both dimensions.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "procedures/CandidateEnumeration.hpp"

namespace zovek {

struct TestStat1DObject {
    double testStatValue = 0.0;
    std::uint64_t i = 0;
};

struct TestStat2DObject {
    double testStatValue = 0.0;
    std::uint64_t i = 0;
    std::uint64_t j = 0;
};

/// Permutation counts reach `permutationParam` + 1, which needs more than 16 bits at 65535.
using PermutationCount = std::uint32_t;

struct PValue1DObject {
    PermutationCount value = 0;
    std::uint64_t i = 0;
};

struct PValue2DObject {
    PermutationCount value = 0;
    std::uint64_t i = 0;
    std::uint64_t j = 0;
};

inline Marker candidateOf(const TestStat1DObject& r) { return {r.i}; }
inline MarkerPair candidateOf(const TestStat2DObject& r) { return {r.i, r.j}; }
inline Marker candidateOf(const PValue1DObject& r) { return {r.i}; }
inline MarkerPair candidateOf(const PValue2DObject& r) { return {r.i, r.j}; }

template <class Record>
using CandidateOf = decltype(candidateOf(std::declval<Record>()));

template <class Record, class Value>
Record makeRecord(Value value, Marker c) {
    return Record{value, c.i};
}
template <class Record, class Value>
Record makeRecord(Value value, MarkerPair c) {
    return Record{value, c.i, c.j};
}

/// Larger statistics first. A NaN statistic ranks below every number, so that a NaN never
/// blocks a real statistic from the kept list and the order stays a strict weak ordering.
template <class Record>
bool compareTestStatObjects(const Record& a, const Record& b) {
    if (std::isnan(a.testStatValue)) return false;
    return std::isnan(b.testStatValue) || a.testStatValue > b.testStatValue;
}

/// Smaller permutation counts first.
template <class Record>
bool comparePValueObjects(const Record& a, const Record& b) {
    return a.value < b.value;
}

}  // namespace zovek
