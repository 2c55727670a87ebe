// The phenotype rule both conversions and the analysis of PLINK filesets share: which texts are
// missing for each data type, and the trait text of the others.
#include "convert/PlinkPhenotype.hpp"

#include <gtest/gtest.h>

namespace zovek {
namespace {

struct PhenotypeRule {
    std::string phenotype;
    DataTypeOption type;
    bool missing;
    std::optional<std::string> trait;  ///< of a phenotype that is not missing
};

TEST(PlinkPhenotype, MissingPhenotypesAndTraitTexts) {
    constexpr DataTypeOption kBinary = DataTypeOption::Binary;
    constexpr DataTypeOption kContinuous = DataTypeOption::Continuous;
    const std::vector<PhenotypeRule> rules = {
        {"1", kBinary, false, "0"},
        {"2", kBinary, false, "1"},
        {"0", kBinary, true, std::nullopt},
        {"-9", kBinary, true, std::nullopt},
        {"NA", kBinary, true, std::nullopt},
        {"nan", kBinary, true, std::nullopt},
        {"", kBinary, true, std::nullopt},
        {"3", kBinary, false, std::nullopt},
        {"1.0", kBinary, false, std::nullopt},
        {"-9.0", kBinary, false, std::nullopt},
        {"0", kContinuous, false, "0"},
        {"-9", kContinuous, true, std::nullopt},
        {"-9.5", kContinuous, false, "-9.5"},
        {"-90", kContinuous, false, "-90"},
        {"Nothing", kContinuous, true, std::nullopt},
        {"", kContinuous, true, std::nullopt},
        {"2", kContinuous, false, "2"},
    };
    for (const PhenotypeRule& rule : rules) {
        SCOPED_TRACE("\"" + rule.phenotype +
                     (rule.type == kBinary ? "\" binary" : "\" continuous"));
        EXPECT_EQ(isMissingPhenotype(rule.phenotype, rule.type), rule.missing);
        if (!rule.missing) {
            EXPECT_EQ(traitText(rule.phenotype, rule.type), rule.trait);
        }
    }
    EXPECT_EQ(binaryPhenotypeFault("a\tb"),
              "the binary phenotype \"a\\tb\" is not 1 (unaffected), 2 (affected) or missing (0, "
              "-9, NA)");
}

}  // namespace
}  // namespace zovek
