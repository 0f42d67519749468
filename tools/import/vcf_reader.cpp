/*
 * Turns the sites of a VCF or BCF file into marker genotypes coded by parent of origin. read_vcf
 * opens the file, finds the two parents among the samples and takes the records one at a time: a
 * record is counted under the first rule that rejects it or appended as one marker. htslib fills
 * one genotype buffer per site, which decode reads sample by sample. A bad record ends the import
 * with an import_error, so no partial result is returned.
 */
#include "tools/import/vcf_reader.h"

#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/vcf.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "tools/import/import_error.h"
#include "tools/import/names.h"

namespace hv_import {

namespace {

struct file_closer {
    void operator()(htsFile* f) const { hts_close(f); }
};
struct header_freer {
    void operator()(bcf_hdr_t* h) const { bcf_hdr_destroy(h); }
};
struct record_freer {
    void operator()(bcf1_t* r) const { bcf_destroy(r); }
};
// The genotype buffer that htslib grows as it needs.
struct gt_buffer {
    // htslib allocates and grows this block with the C allocator, hence std::free in the
    // destructor; a copy would free it twice.
    int32_t* data = nullptr;
    int size = 0;
    gt_buffer() = default;
    gt_buffer(const gt_buffer&) = delete;
    gt_buffer& operator=(const gt_buffer&) = delete;
    ~gt_buffer() { std::free(data); }
};

// A diploid (or other) call: homozygous for an allele, heterozygous, or not called.
enum class call_kind { missing, homozygous, heterozygous };
struct call {
    call_kind kind = call_kind::missing;
    int allele = -1;  // the allele of a homozygous call
};

// Reads one sample's slice of the genotype buffer. "1|1" gives homozygous with allele 1, "0/1"
// heterozygous with allele -1, and a half-called "./1" counts as missing altogether. Phase is
// ignored.
call decode(const int32_t* gt, int ploidy) {
    call c;
    int first = -1;
    bool het = false;
    int n = 0;
    for (int i = 0; i < ploidy; ++i) {
        // A sample with fewer alleles than the widest one is padded with this value; a haploid "1"
        // in a slice of two therefore decodes as homozygous for 1.
        if (gt[i] == bcf_int32_vector_end) break;
        if (bcf_gt_is_missing(gt[i])) return c;
        const int a = bcf_gt_allele(gt[i]);
        if (n == 0) first = a;
        het = het || a != first;
        ++n;
    }
    if (n == 0) return c;
    c.kind = het ? call_kind::heterozygous : call_kind::homozygous;
    c.allele = het ? -1 : first;
    return c;
}

// The call as the file writes it ("0/1", "1|1", "./.").
std::string call_text(const int32_t* gt, int ploidy) {
    std::string s;
    for (int i = 0; i < ploidy && gt[i] != bcf_int32_vector_end; ++i) {
        // htslib keeps the phase bit on the later allele of a pair, so the separator before entry
        // i comes from entry i itself.
        if (i > 0) s += bcf_gt_is_phased(gt[i]) ? '|' : '/';
        s += bcf_gt_is_missing(gt[i]) ? std::string(".") : std::to_string(bcf_gt_allele(gt[i]));
    }
    return s;
}

// The first allele of the call that the site does not have; -1 when none.
int foreign_allele(const int32_t* gt, int ploidy, int alleles) {
    for (int i = 0; i < ploidy && gt[i] != bcf_int32_vector_end; ++i) {
        if (!bcf_gt_is_missing(gt[i]) && bcf_gt_allele(gt[i]) >= alleles) return bcf_gt_allele(gt[i]);
    }
    return -1;
}

// htslib's log level for as long as the reader runs; the earlier one after.
class log_level {
public:
    // The level is global to htslib, so it is saved here and put back also when read_vcf throws.
    log_level() : before_(hts_get_log_level()) {}
    ~log_level() { hts_set_log_level(before_); }
    log_level(const log_level&) = delete;
    log_level& operator=(const log_level&) = delete;
    void set(enum htsLogLevel level) { hts_set_log_level(level); }

private:
    enum htsLogLevel before_;
};

// The length is tested first because strchr also finds the terminating zero: an empty allele would
// otherwise pass as a base. "AT", "N" and "*" all fail.
bool is_base(const char* allele) { return std::strlen(allele) == 1 && std::strchr("ACGTacgt", allele[0]) != nullptr; }

// Sites dropped by each rule, in the order the rules are tried.
enum drop_rule {
    // The values index both rule_text and the counters in read_vcf, so a new rule needs its text
    // at the same place. rule_count stays last: it is the array size and also stands for "no rule
    // applies".
    not_snp,
    no_alternative,
    multi_allelic,
    parent_missing,
    parent_heterozygous,
    parents_same,
    rule_count
};
const char* const rule_text[rule_count] = {
    "indels and other sites that are not SNPs",
    "sites without an alternative allele",
    "multi-allelic SNPs",
    "a parent's call missing",
    "a parent heterozygous",
    "both parents homozygous for the same allele",
};

}  // namespace

vcf_markers read_vcf(const std::string& file, const std::string& parent1, const std::string& parent2,
                     std::ostream& log) {
    // htslib's warnings on the file as a whole (a missing end-of-file block)
    // are shown; those on records (such as contigs missing from the header)
    // would only be noise, and htslib says why a record can not be read.
    log_level level;
    level.set(HTS_LOG_WARNING);
    std::unique_ptr<htsFile, file_closer> fp(bcf_open(file.c_str(), "r"));
    if (!fp) throw import_error(file + ": can not open the file");
    // A BGZF file (a .vcf.gz or a BCF file) cut at a block boundary reads
    // cleanly up to the cut: only its missing end-of-file block tells.
    if (hts_check_EOF(fp.get()) == 0) {
        throw import_error(file +
                           ": the file lacks the end-of-file block of its BGZF compression, so it was cut short "
                           "(copied or written only in part?); the sites after the cut would be missing");
    }
    std::unique_ptr<bcf_hdr_t, header_freer> hdr(bcf_hdr_read(fp.get()));
    if (!hdr) throw import_error(file + ", row 1, column 1: no VCF or BCF header could be read");
    level.set(HTS_LOG_ERROR);

    vcf_markers out;
    out.set.file = file;
    const int samples = bcf_hdr_nsamples(hdr.get());
    const std::string names[2] = {parent1, parent2};
    std::size_t parent[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const int id = bcf_hdr_id2int(hdr.get(), BCF_DT_SAMPLE, names[k].c_str());
        if (id < 0) {
            throw import_error(file + ", row #CHROM (the header), column " + names[k] +
                               ": no sample of that name (--parents)");
        }
        parent[k] = static_cast<std::size_t>(id);
    }
    // With one sample as both parents, each homozygous site would fall under parents_same and no
    // marker could remain.
    if (parent[0] == parent[1]) throw import_error("--parents: P1 and P2 are the same sample, " + parent1);
    out.parent1 = parent[0];
    out.parent2 = parent[1];
    for (int i = 0; i < samples; ++i) out.set.lines.push_back(hdr->samples[i]);

    std::unique_ptr<bcf1_t, record_freer> rec(bcf_init());
    gt_buffer gt;
    std::size_t dropped[rule_count] = {};
    std::unordered_map<std::string, long> seen;
    long record = 0;
    int status = 0;
    // bcf_read returns 0 for a record, -1 at the end of the file and less than -1 on an error; the
    // check after the loop tells the last two apart.
    while ((status = bcf_read(fp.get(), hdr.get(), rec.get())) == 0) {
        ++record;
        const std::string chrom = bcf_seqname_safe(hdr.get(), rec.get());
        // htslib counts positions from 0, the file from 1.
        const long pos = static_cast<long>(rec->pos) + 1;
        const std::string where =
            file + ", record " + std::to_string(record) + " (" + shown(chrom) + ":" + std::to_string(pos) + ")";
        // A contig or tag the header does not define is common and harmless:
        // htslib adds it to the header.
        const int record_fault = rec->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF);
        if (bcf_unpack(rec.get(), BCF_UN_ALL) != 0 || record_fault != 0) {
            throw import_error(where + ", column -: the record can not be read");
        }
        if (rec->pos < 0) throw import_error(where + ", column POS: the position is not a number of 1 or more");
        bool snp = true;
        for (int a = 0; a < rec->n_allele; ++a) snp = snp && is_base(rec->d.allele[a]);
        drop_rule rule = rule_count;
        if (!snp)
            rule = not_snp;
        else if (rec->n_allele < 2)
            rule = no_alternative;
        else if (rec->n_allele > 2)
            rule = multi_allelic;

        int ploidy = 0;
        // Genotypes are fetched only for biallelic SNPs, so a record already dropped may lack a GT
        // field.
        if (rule == rule_count) {
            const int n = bcf_get_genotypes(hdr.get(), rec.get(), &gt.data, &gt.size);
            if (n < 0) {
                throw import_error(where +
                                   ", column FORMAT: the record has no genotype (GT) field, so no call "
                                   "can be read");
            }
            // n counts the values of all samples: 8 values for 4 samples give a width of 2, and
            // the slice of sample 3 starts at entry 6.
            ploidy = samples > 0 ? n / samples : 0;
            for (int i = 0; i < samples && ploidy > 0; ++i) {
                const int32_t* g = gt.data + static_cast<std::size_t>(i) * ploidy;
                // Every sample is checked, not just the parents, because the coding below takes a
                // homozygous allele other than P1's for P2's and would turn an allele 2 into
                // code_p2.
                const int a = foreign_allele(g, ploidy, rec->n_allele);
                if (a >= 0) {
                    throw import_error(where + ", column " + shown(hdr->samples[i]) + ": the call \"" +
                                       call_text(g, ploidy) + "\" names allele " + std::to_string(a) +
                                       ", which the site does not have (REF is 0, its one ALT 1)");
                }
            }
            if (ploidy == 0) {
                rule = parent_missing;
            } else {
                const call p1 = decode(gt.data + parent[0] * ploidy, ploidy);
                const call p2 = decode(gt.data + parent[1] * ploidy, ploidy);
                if (p1.kind == call_kind::missing || p2.kind == call_kind::missing)
                    rule = parent_missing;
                else if (p1.kind == call_kind::heterozygous || p2.kind == call_kind::heterozygous)
                    rule = parent_heterozygous;
                else if (p1.allele == p2.allele)
                    rule = parents_same;
            }
        }
        // Dropped sites leave before the name checks, so their IDs may repeat or be unwritable
        // without stopping the import.
        if (rule != rule_count) {
            ++dropped[rule];
            continue;
        }

        std::string name = rec->d.id;
        // Of several IDs the first is kept, "rs1;rs7" giving "rs1"; without a semicolon find
        // returns npos and substr keeps the whole text.
        name = name.substr(0, name.find(';'));
        if (name.empty() || name == ".") name = chrom + "_" + std::to_string(pos);
        std::string fault = name_fault(name, false);
        if (fault.empty()) fault = name_fault(chrom, false);
        if (!fault.empty()) throw import_error(where + ", column ID: " + fault);
        const auto first = seen.emplace(name, record);
        if (!first.second) {
            throw import_error(where + ", column ID: the marker \"" + shown(name) +
                               "\" is named again (first in record " + std::to_string(first.first->second) + ")");
        }

        // Both parents are homozygous for different alleles by now. With P1 "1/1" and P2 "0/0", a
        // line's "1/1" becomes code_p1, "0/0" code_p2 and "0/1" code_f1; an uncalled one keeps the
        // code_missing that fills the string at first.
        const int p1_allele = decode(gt.data + parent[0] * ploidy, ploidy).allele;
        std::string calls(static_cast<std::size_t>(samples), code_missing);
        for (int i = 0; i < samples; ++i) {
            const call c = decode(gt.data + static_cast<std::size_t>(i) * ploidy, ploidy);
            if (c.kind == call_kind::heterozygous)
                calls[i] = code_f1;
            else if (c.kind == call_kind::homozygous)
                calls[i] = c.allele == p1_allele ? code_p1 : code_p2;
        }
        // The size is read before the name is pushed, so it is this marker's own index; markers,
        // origin, calls and physical grow together and stay parallel.
        out.physical.push_back({out.set.markers.size(), chrom, static_cast<double>(pos), where + ", column POS"});
        out.set.markers.push_back(name);
        out.set.origin.push_back(where);
        out.set.calls.push_back(std::move(calls));
    }
    if (status < -1)
        throw import_error(file + ", record " + std::to_string(record + 1) + ", column -: the record can not be read");

    log << file << ": " << record << " sites, " << out.set.markers.size() << " kept as markers";
    for (int r = 0; r < rule_count; ++r) log << "; " << rule_text[r] << ": " << dropped[r];
    log << '\n';
    return out;
}

}  // namespace hv_import
