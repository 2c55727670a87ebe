// The process-wide run settings: filled once from the command line, then only read (apart from
// the seed and result name completed at start-up and `resultSizeParam`, which the scans lower).
#pragma once

#include <cstdint>
#include <string>

namespace zovek {

enum class AlgoOption { Unset, MaxT, MinP, MargP };
enum class ExecutionOption { Unset, Sequential, Parallel };
enum class ParallelStepOption { Unset, Pstep1, Pstep2, Pstep3 };
enum class DataTypeOption { Unset, Binary, Continuous, Survival, Multi };
enum class MainModeOption { Unset, HloMode, MultiMode, KivLikeMode, TraditionalMode };
enum class GenerationOption { Unset, OneCellApproach, HloRanking };
enum class AnalysisOption { Unset, HVsL, TwoTests };
enum class AdjustOption { Unset, CoDominant, Additive };
enum class HypothesisOption { Unset, Association, Epistasis, Additive };
enum class TestTypeOption { Unset, LikelihoodRatio, Score, FTest, Wald };
/// Progress on standard error: by default only when standard error is a terminal.
enum class ProgressOption { Auto, On, Off };
/// How the scans and permutation counts evaluate the candidates: one statistic call after the
/// other, or blocks of permutations spread over threads (the same results, bit for bit).
enum class EngineOption { Fast, Straightforward };
/// Where the subjects come from: the data file, or in its place a PLINK binary fileset
/// ("--bfile") or a VCF/BCF file ("--vcf"), named by `inFile`.
enum class InputOption { DataFile, BinaryFileset, Vcf };

struct RunSettings {
    std::string inFile;
    std::string outFile;
    std::string topFile = "topfile.txt";
    std::string permFile;
    std::string permFilesPrefix = "permut";

    ExecutionOption executionOption = ExecutionOption::Unset;
    ParallelStepOption parallelStepOption = ParallelStepOption::Unset;
    DataTypeOption dataTypeOption = DataTypeOption::Unset;
    MainModeOption mainModeOption = MainModeOption::Unset;
    GenerationOption generationOption = GenerationOption::Unset;
    AnalysisOption analysisOption = AnalysisOption::Unset;
    AdjustOption adjustOption = AdjustOption::Unset;
    HypothesisOption hypothesisOption = HypothesisOption::Unset;
    TestTypeOption testTypeOption = TestTypeOption::Unset;

    double pvalParam = 0.1;    ///< p-value cut-off of the per-cell tests
    double targetParam = 0.3;  ///< target fraction of the ranking walks
    std::uint16_t traitAmount = 0;
    std::uint16_t permFilesAmount = 0;
    std::uint16_t dimensionParam = 0;
    std::uint16_t resultSizeParam = 0;
    std::uint16_t permutationParam = 0;
    std::uint16_t expertHashTableParam = 50000;
    std::uint16_t minGroupSizeParam = 10;
    std::uint64_t randomParam = 0;

    bool verboseParam = false;
    bool filterParam = false;
    bool adjustFilterParam = false;
    bool unequalVarParam = false;
    bool coxModelParam = false;

    std::string filterList;
    std::string adjustFilterList;

    ProgressOption progressOption = ProgressOption::Auto;

    InputOption inputOption = InputOption::DataFile;
    std::string phenoFile;      ///< "--pheno": phenotypes of a fileset or VCF by subject
    std::string phenoNameList;  ///< "--pheno-name": comma-separated columns of `phenoFile`

    std::string withinFile;     ///< "--within": the stratum of every subject
    std::string covarFile;      ///< "--covar": the covariates of every subject
    std::string covarNameList;  ///< "--covar-name": comma-separated columns of `covarFile`

    std::string logFile;         ///< "--log": the run log, written when named
    std::string detailsFile;     ///< "--details": the result file's companion, written when named
    std::string permMaximaFile;  ///< "--perm-maxima": every permutation's largest statistic

    /// Threads of the scans and counts ("--threads"); 0: one per processor the process may use.
    unsigned threadParam = 0;
    EngineOption engineOption = EngineOption::Fast;
    /// Permutations evaluated together by the fast engine, 1 to 64.
    std::uint16_t laneBlockParam = 64;
};

/// The settings of this process. Tests may assign a fresh `RunSettings{}` to reset them.
extern RunSettings settings;

/// Whether the run of `s` draws permutations, and so needs a seed: a sequential run (every
/// procedure) or parallel step 2.
inline bool drawsPermutations(const RunSettings& s) {
    return s.executionOption == ExecutionOption::Sequential ||
           s.parallelStepOption == ParallelStepOption::Pstep2;
}

}  // namespace zovek
