// Shorthands that put the run settings into one statistic variant, for the tables of variants
// the differential tests walk through.
#pragma once

#include "app/RunSettings.hpp"

namespace zovek {

inline void hloMode(RunSettings& s, GenerationOption generation, AnalysisOption analysis) {
    s.mainModeOption = MainModeOption::HloMode;
    s.generationOption = generation;
    s.analysisOption = analysis;
}

inline void traditional(RunSettings& s, HypothesisOption hypothesis, TestTypeOption test) {
    s.mainModeOption = MainModeOption::TraditionalMode;
    s.hypothesisOption = hypothesis;
    s.testTypeOption = test;
}

}  // namespace zovek
