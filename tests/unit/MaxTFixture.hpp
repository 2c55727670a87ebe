// Shared fixture of the procedure unit tests: fresh run settings and input tables, a temporary
// folder for the files the procedures write, and small generated data sets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/InputTables.hpp"
#include "app/RunSettings.hpp"
#include "TempFolder.hpp"

namespace zovek_test {

namespace fs = std::filesystem;

class ProcedureTest : public ::testing::Test, protected zovek::TempFolder {
protected:
    void SetUp() override {
        zovek::settings = zovek::RunSettings{};
        zovek::tables = zovek::InputTables{};
        zovek::settings.outFile = path("result.txt");
        zovek::settings.topFile = path("topfile.txt");
        zovek::settings.permFile = path("permut1.txt");
        zovek::settings.permFilesPrefix = path("permut");
    }
    void TearDown() override {
        zovek::settings = zovek::RunSettings{};
        zovek::tables = zovek::InputTables{};
    }

    /// `markers` markers named m0, m1, ... with random codes 0..2 over `subjects` subjects, and
    /// the category counts the reader would derive.
    static void makeGenotypes(std::size_t subjects, std::size_t markers, unsigned seed) {
        std::mt19937 generator(seed);
        std::uniform_int_distribution<int> code(0, 2);
        for (std::size_t m = 0; m < markers; ++m) {
            zovek::GenotypeColumn column(subjects);
            for (auto& c : column) c = static_cast<zovek::GenotypeCode>(code(generator));
            const int largest = *std::max_element(column.begin(), column.end());
            zovek::tables.snp_matrix.push_back(column);
            zovek::tables.dimension_vect.push_back(static_cast<std::uint16_t>(largest + 1));
            zovek::tables.snp_names.push_back("m" + std::to_string(m));
        }
    }

    /// A binary trait that depends on the first two markers, so that statistics differ.
    static void makeBinaryData(std::size_t subjects, std::size_t markers, unsigned seed) {
        makeGenotypes(subjects, markers, seed);
        std::mt19937 generator(seed + 1);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        auto& t = zovek::tables;
        for (std::size_t s = 0; s < subjects; ++s) {
            const int risk = t.snp_matrix[0][s] + (markers > 1 ? t.snp_matrix[1][s] : 0);
            const bool affected = uniform(generator) < 0.2 + 0.15 * risk;
            t.binary_diagnostic_vect.push_back(affected ? 1 : 0);
            if (affected) ++t.affected_amount;
        }
        t.unaffected_amount = t.binary_diagnostic_vect.size() - t.affected_amount;
    }

    /// A continuous trait that depends on the first marker.
    static void makeContinuousData(std::size_t subjects, std::size_t markers, unsigned seed) {
        makeGenotypes(subjects, markers, seed);
        std::mt19937 generator(seed + 1);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (std::size_t s = 0; s < subjects; ++s) {
            zovek::tables.continuous_diagnostic_vect.push_back(
                0.8 * zovek::tables.snp_matrix[0][s] + noise(generator));
        }
    }

    /// Settings of a plain binary "HLO-MODE" one-cell run.
    static void useHloSettings(zovek::DataTypeOption dataType, std::uint16_t dimension) {
        auto& s = zovek::settings;
        s.dataTypeOption = dataType;
        s.dimensionParam = dimension;
        s.mainModeOption = zovek::MainModeOption::HloMode;
        s.generationOption = zovek::GenerationOption::OneCellApproach;
        s.analysisOption = zovek::AnalysisOption::TwoTests;
        s.executionOption = zovek::ExecutionOption::Sequential;
        s.minGroupSizeParam = 5;
        s.pvalParam = 0.2;
    }
};

}  // namespace zovek_test
