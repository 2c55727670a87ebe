// Reading of a VCF or BCF file through htslib: first the samples with a valid trait, then record
// by record the GT calls of those samples, coded as the pedigree conversion codes the same calls
// written as a .ped, and last the subjects, one after the other, into the input tables.
#include "app/VcfInput.hpp"

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/tbx.h>  // hts_get_bgzfp
#include <htslib/vcf.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/InputTables.hpp"
#include "app/PhenotypeFile.hpp"
#include "app/RunSettings.hpp"
#include "app/SubjectTableBuilder.hpp"
#include "app/TextFields.hpp"
#include "app/ZovekError.hpp"
#include "convert/GenotypeCodes.hpp"

namespace zovek {

namespace {

/// The most alleles a record may have called for all its genotype codes to stay within
/// kMaxGenotypeCode: 22, whose 253 genotypes take the codes 0 to 252.
constexpr std::size_t maxCodedAlleles() {
    std::size_t alleles = 1;
    while ((alleles + 1) * (alleles + 2) / 2 <= kMaxGenotypeCode + 1) ++alleles;
    return alleles;
}

/// The codes are kept in one byte per sample and marker until the subjects are added; this
/// byte, above every code, marks a missing genotype.
constexpr std::uint8_t kMissingByte = 255;
static_assert(kMaxGenotypeCode < kMissingByte, "a genotype code must fit in a byte");

/// Frees what htslib allocates.
struct HtsDeleter {
    void operator()(htsFile* file) const { hts_close(file); }
    void operator()(bcf_hdr_t* header) const { bcf_hdr_destroy(header); }
    void operator()(bcf1_t* record) const { bcf_destroy(record); }
    void operator()(std::int32_t* values) const { std::free(values); }
};
template <class T>
using HtsPointer = std::unique_ptr<T, HtsDeleter>;

/// The alleles of one call as indices into the record's alleles, the way a .ped writes the
/// call: a diploid call in the order the GT field writes it, a haploid call as the homozygote
/// of its allele.
struct AlleleCall {
    bool missing;  ///< an allele, or the whole call, is missing
    bool haploid;
    int first;
    int second;
};

/// A VCF or BCF file read with htslib: its header, checked when opened, then one record after
/// the other with its GT calls.
class VcfFile {
public:
    explicit VcfFile(const std::string& path) : path_(path) {
        file_.reset(hts_open(path.c_str(), "r"));
        if (!file_) {
            throw ZovekError::withDetail("ERROR! Unable to open the VCF file " + path,
                                         openFailureDetail("VCF file", path));
        }
        const htsFormat* format = hts_get_format(file_.get());
        if (format->format != htsExactFormat::vcf && format->format != htsExactFormat::bcf) {
            throw ZovekError("ERROR! The file " + path +
                             " given to --vcf is not a VCF or BCF file");
        }
        // A bgzip file cut at a block boundary reads without any fault; only its missing last
        // block, which marks the end of the file, tells that records were lost.
        if (format->compression == htsCompression::bgzf &&
            bgzf_check_EOF(hts_get_bgzfp(file_.get())) == 0) {
            throw ZovekError("ERROR! The VCF file " + path +
                             " is truncated: the bgzip block that ends the file is missing");
        }
        header_.reset(bcf_hdr_read(file_.get()));
        checkStream();
        if (!header_) throw ZovekError("ERROR! Unable to read the header of the VCF file " + path);
        const int gt = bcf_hdr_id2int(header_.get(), BCF_DT_ID, "GT");
        if (!bcf_hdr_idinfo_exists(header_.get(), BCF_HL_FMT, gt)) {
            throw ZovekError("ERROR! The header of the VCF file " + path +
                             " declares no GT field: zovek reads the genotype calls");
        }
        record_.reset(bcf_init());
        if (!record_) throw std::bad_alloc();
    }

    std::size_t sampleAmount() const {
        return static_cast<std::size_t>(bcf_hdr_nsamples(header_.get()));
    }
    std::string sampleName(std::size_t sample) const { return header_->samples[sample]; }

    /// Reads the next record and its GT calls; false after the last record.
    bool nextRecord() {
        const int status = bcf_read(file_.get(), header_.get(), record_.get());
        checkStream();
        if (status == -1) return false;
        ++records_;
        // A contig or a tag the header does not declare is added to it by htslib; any other
        // fault leaves the record unusable.
        constexpr int kTolerated = BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF;
        if (status < 0 || (record_->errcode & ~kTolerated) != 0 ||
            record_->n_sample != sampleAmount() || bcf_unpack(record_.get(), BCF_UN_STR) < 0) {
            throw ZovekError("ERROR! In the VCF file " + path_ + ", record " +
                             std::to_string(records_) + " cannot be read");
        }
        // htslib ends the process on GT values of a type other than integers, which only a
        // malformed record holds: such a record is refused before they are read.
        const bcf_fmt_t* field = bcf_get_fmt(header_.get(), record_.get(), "GT");
        if (field == nullptr || field->type < BCF_BT_INT8 || field->type > BCF_BT_INT32) {
            failAtRecord("it holds no GT calls");
        }
        std::int32_t* values = gt_.release();
        const int written = bcf_get_genotypes(header_.get(), record_.get(), &values, &gtCapacity_);
        gt_.reset(values);
        if (written <= 0) failAtRecord("it holds no GT calls");
        ploidy_ = static_cast<std::size_t>(written) / sampleAmount();
        return true;
    }

    /// The alleles of the current record, its reference allele included.
    std::size_t alleleAmount() const { return record_->n_allele; }

    /// The ID of the current record, or CHROM:POS where it has none.
    std::string markerName() const {
        const std::string id = record_->d.id;
        return id == "." ? position() : id;
    }

    /// The call of `sample` at the current record.
    AlleleCall callOf(std::size_t sample) const {
        const std::int32_t* values = gt_.get() + sample * ploidy_;
        std::size_t alleles = 0;
        while (alleles < ploidy_ && values[alleles] != bcf_int32_vector_end) ++alleles;
        if (alleles > 2) {
            failAtRecord("the call of sample " + quotedField(sampleName(sample)) + " has " +
                         std::to_string(alleles) +
                         " alleles: zovek reads diploid and haploid calls");
        }
        bool missing = alleles == 0;
        int indices[2] = {0, 0};
        for (std::size_t k = 0; k < alleles; ++k) {
            if (bcf_gt_is_missing(values[k]) || values[k] == bcf_int32_missing) {
                missing = true;
                continue;
            }
            indices[k] = bcf_gt_allele(values[k]);
            if (indices[k] < 0 || static_cast<std::size_t>(indices[k]) >= alleleAmount()) {
                failAtRecord("the call of sample " + quotedField(sampleName(sample)) +
                             " names the allele " + std::to_string(indices[k]) +
                             " but the record has " + std::to_string(alleleAmount()) + " alleles");
            }
        }
        return {missing, alleles == 1, indices[0], indices[alleles == 1 ? 0 : 1]};
    }

    /// Ends the run on a fault of the current record.
    [[noreturn]] void failAtRecord(const std::string& what) const {
        throw ZovekError("ERROR! In the VCF file " + path_ + ", record " +
                         std::to_string(records_) + " (" + position() + "): " + what);
    }

private:
    std::string position() const {
        return std::string(bcf_hdr_id2name(header_.get(), record_->rid)) + ":" +
               std::to_string(record_->pos + 1);
    }

    /// htslib reads a damaged or truncated compressed block as the end of the file, or as a
    /// short last line; the stream's error flag tells them apart.
    void checkStream() const {
        const BGZF* stream = hts_get_bgzfp(file_.get());
        if (stream == nullptr || stream->errcode == 0) return;
        throw ZovekError("ERROR! The VCF file " + path_ +
                         " is truncated or damaged: its compressed data cannot be read " +
                         (records_ == 0 ? std::string("before the first record")
                                        : "after record " + std::to_string(records_)));
    }

    std::string path_;
    HtsPointer<htsFile> file_;
    HtsPointer<bcf_hdr_t> header_;
    HtsPointer<bcf1_t> record_;
    HtsPointer<std::int32_t> gt_;  ///< the GT values of the current record, sample by sample
    int gtCapacity_ = 0;
    std::size_t ploidy_ = 0;  ///< GT values per sample, the largest ploidy of the record
    std::size_t records_ = 0;
};

/// A sample the analysis keeps: its column in the VCF file, its name and its trait fields.
struct KeptSample {
    std::size_t column;
    std::string name;
    const std::vector<std::string>* traits;
};

struct SampleSelection {
    std::vector<KeptSample> kept_vect;
    std::size_t withoutPhenotype = 0;
    std::size_t missingTrait = 0;
};

FieldFault phenotypeFault(const std::string& sample) {
    return [sample](const std::string& what) {
        throw ZovekError("ERROR! In the phenotype file " + settings.phenoFile + ", individual " +
                         quotedField(sample) + ": " + what);
    };
}

/// The samples with a phenotype and a valid trait, in the order of the file. The codes of a
/// marker depend on the kept samples, and the markers must all be known before the table
/// builder is made, so the builder's rules sort the traits out here on a builder without
/// markers, whose tables the real one replaces. Throws when no sample is kept.
SampleSelection selectSamples(const VcfFile& vcf, const PhenotypeFile& pheno,
                              const std::string& source) {
    SubjectTableBuilder traitsOnly({});
    SampleSelection selection;
    const std::uint64_t missingBefore = missingTraitSubjects();
    for (std::size_t column = 0; column < vcf.sampleAmount(); ++column) {
        std::string name = vcf.sampleName(column);
        const std::vector<std::string>* traits = pheno.traitFieldsOfIndividual(name);
        if (traits == nullptr) {
            ++selection.withoutPhenotype;
        } else if (traitsOnly.addTrait(*traits, phenotypeFault(name), {0, nullptr, &name})) {
            selection.kept_vect.push_back({column, std::move(name), traits});
        }
    }
    // A sample left out for a missing covariate is not counted here: the run says how many.
    selection.missingTrait = missingTraitSubjects() - missingBefore;
    if (selection.kept_vect.empty()) traitsOnly.finish(source);  // throws: no valid subject
    return selection;
}

/// Codes the calls of the kept samples record by record: the alleles counted as the pedigree
/// reader counts them (both alleles of every call without a missing allele, in sample order,
/// each allele added when first met), then numbered by the conversion's own rules.
class RecordCoder {
public:
    explicit RecordCoder(const std::vector<KeptSample>& kept_vect) : kept_vect_(kept_vect) {}

    /// Appends the codes of the current record of `vcf`, one byte per kept sample, to `codes`.
    void appendCodes(const VcfFile& vcf, std::vector<std::uint8_t>& codes) {
        calls_.clear();
        for (const KeptSample& sample : kept_vect_) calls_.push_back(vcf.callOf(sample.column));
        met_vect_.assign(vcf.alleleAmount(), kNotMet);
        amounts_.clear();
        for (const AlleleCall& call : calls_) {
            if (call.missing) continue;
            if (call.haploid) ++haploidCalls_;
            count(call.first);
            count(call.second);
        }
        const std::size_t alleles = amounts_.size();
        if (alleles > maxCodedAlleles()) {
            vcf.failAtRecord(std::to_string(alleles) + " alleles are called, more than the " +
                             std::to_string(maxCodedAlleles()) +
                             " whose genotypes the codes 0 to " + std::to_string(kMaxGenotypeCode) +
                             " can number");
        }
        const std::vector<std::size_t> order = alleleCodeOrder(amounts_);
        rank_vect_.resize(alleles);
        for (std::size_t rank = 0; rank < alleles; ++rank) rank_vect_[order[rank]] = rank;
        for (const AlleleCall& call : calls_) {
            codes.push_back(call.missing ? kMissingByte
                                         : static_cast<std::uint8_t>(rankedGenotypeCode(
                                               rank_vect_[met_vect_[call.first]],
                                               rank_vect_[met_vect_[call.second]], alleles)));
        }
    }

    /// The haploid calls without a missing allele coded so far.
    std::uint64_t haploidCalls() const { return haploidCalls_; }

private:
    static constexpr std::size_t kNotMet = static_cast<std::size_t>(-1);

    void count(int allele) {
        std::size_t& met = met_vect_[static_cast<std::size_t>(allele)];
        if (met == kNotMet) {
            met = amounts_.size();
            amounts_.push_back(0);
        }
        ++amounts_[met];
    }

    const std::vector<KeptSample>& kept_vect_;
    std::vector<AlleleCall> calls_;       ///< of the kept samples at the record
    std::vector<std::size_t> met_vect_;   ///< per allele index, its place in the order met
    std::vector<std::uint64_t> amounts_;  ///< per allele met, in the order met, its count
    std::vector<std::size_t> rank_vect_;  ///< per allele met, its place in code order
    std::uint64_t haploidCalls_ = 0;
};

}  // namespace

void readVcfInput() {
    // htslib's warnings (a contig the header does not declare, say) are no faults for zovek;
    // its errors tell why a file is refused.
    hts_set_log_level(HTS_LOG_ERROR);
    const std::string& path = settings.inFile;
    const std::string source = "VCF file " + path;
    VcfFile vcf(path);
    const PhenotypeFile pheno = PhenotypeFile::read();
    const SampleSelection selection = selectSamples(vcf, pheno, source);
    const std::vector<KeptSample>& kept_vect = selection.kept_vect;

    std::vector<std::string> snp_names;
    std::vector<std::uint8_t> codes;  // marker after marker, one byte per kept sample
    std::size_t multiAllelic = 0;
    RecordCoder coder(kept_vect);
    while (vcf.nextRecord()) {
        snp_names.push_back(vcf.markerName());
        coder.appendCodes(vcf, codes);
        if (vcf.alleleAmount() > 2) ++multiAllelic;
    }

    const std::size_t markers = snp_names.size();
    SubjectTableBuilder builder(std::move(snp_names));
    for (const KeptSample& sample : kept_vect) {
        // valid, as selectSamples found
        builder.addTrait(*sample.traits, phenotypeFault(sample.name), {0, nullptr, &sample.name});
    }
    // Marker by marker, as the codes lie, each column filled whole.
    builder.reserveColumns();
    std::size_t subject = 0;
    const FieldFault codeFault = [&](const std::string& what) {
        throw ZovekError("ERROR! In the " + source + ", sample " +
                         quotedField(kept_vect[subject].name) + ": " + what);
    };
    for (std::size_t marker = 0; marker < markers; ++marker) {
        for (subject = 0; subject < kept_vect.size(); ++subject) {
            const std::uint8_t code = codes[marker * kept_vect.size() + subject];
            builder.addGenotype(marker, code == kMissingByte ? kMissingGenotype : code, codeFault);
        }
    }
    builder.finish(source);
    std::cerr << "zovek: " << source << ", samples: " << vcf.sampleAmount() << " read, "
              << kept_vect.size() << " kept, " << selection.withoutPhenotype
              << " without a phenotype, " << selection.missingTrait << " with a missing trait\n"
              << "zovek: markers (records): " << markers << ", multi-allelic: " << multiAllelic
              << ", haploid calls read as homozygotes: " << coder.haploidCalls() << std::endl;
}

}  // namespace zovek
