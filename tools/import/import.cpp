/*
 * Converts a genotype table or VCF file, a phenotype table and an optional marker map into a map
 * file and a data file. The genotypes come first, because the parents named in the phenotype table
 * are turned into indexes of their lines. Markers are then placed on chromosomes, and the two
 * texts are built from that layout. They are staged, read back through the population loader and
 * compared with the data in memory, and only then committed. Faults in the input or the comparison
 * are thrown as import_error, which ends the run before the commit.
 */
#include "tools/import/import.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include "input/data.h"
#include "input/population_loader.h"
#include "tools/import/genotypes.h"
#include "tools/import/import_error.h"
#include "tools/import/layout.h"
#include "tools/import/names.h"
#include "tools/import/staged_files.h"
#include "tools/import/vcf_reader.h"
#include "tools/import/writer.h"

namespace hv_import {

namespace {

// Line index of every mother and father of the phenotype table.
void resolve_parents(const genotype_set& set, const phenotype_set& p, data_contents& contents) {
    // Keyed by the upper-case name, so "b73" in the phenotype table finds the line "B73". Of names
    // that differ only in case the first index stays.
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < set.lines.size(); ++i) index.emplace(upper(set.lines[i]), i);
    auto find = [&](const std::string& name, long row, const std::string& column) {
        const auto it = index.find(upper(name));
        if (it == index.end()) {
            throw cell_error(p.file, row, column, "the line \"" + shown(name) + "\" is not in " + set.file);
        }
        return it->second;
    };
    // Entry j of mother and father belongs to observation j; the later checks and the summary rely
    // on this order.
    for (std::size_t j = 0; j < p.rows.size(); ++j) {
        contents.mother.push_back(find(p.mothers[j], p.rows[j], p.mother_column));
        contents.father.push_back(find(p.fathers[j], p.rows[j], p.father_column));
    }
}

// The parent samples of a VCF file stay lines only when a cross uses them.
void drop_unused_parents(const vcf_markers& vcf, genotype_set& set, data_contents& contents) {
    // Lines other than the two parent samples stay even when no cross uses them.
    std::vector<bool> keep(set.lines.size(), true);
    std::vector<bool> used(set.lines.size(), false);
    for (std::size_t j = 0; j < contents.mother.size(); ++j) used[contents.mother[j]] = used[contents.father[j]] = true;
    keep[vcf.parent1] = used[vcf.parent1];
    keep[vcf.parent2] = used[vcf.parent2];
    std::vector<std::size_t> new_index(set.lines.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < keep.size(); ++i) new_index[i] = keep[i] ? n++ : 0;
    for (auto& m : contents.mother) m = new_index[m];
    for (auto& f : contents.father) f = new_index[f];
    keep_lines(set, keep);
}

// The samples of a VCF file that become lines must be names the data file
// takes, and differ other than by letter case.
void check_vcf_lines(const genotype_set& set) {
    // Upper-case name to the name as written, so that the message can show both spellings.
    std::unordered_map<std::string, std::string> seen;
    for (const auto& name : set.lines) {
        const std::string fault = name_fault(name, true);
        if (!fault.empty())
            throw import_error(set.file + ", row #CHROM (the header), column " + shown(name) + ": " + fault);
        const auto first = seen.emplace(upper(name), name);
        if (!first.second) {
            throw import_error(set.file + ", row #CHROM (the header), column " + shown(name) + ": the sample names " +
                               shown(first.first->second) + " and " + shown(name) + " differ only in letter case");
        }
    }
}

std::size_t distinct(const std::vector<std::string>& labels) {
    return std::set<std::string>(labels.begin(), labels.end()).size();
}

// An environment or replication column with a single label says nothing: it
// is left out (the data file takes such a column only with two labels).
bool use_column(const std::vector<std::string>& labels, const std::string& file, const char* what, std::ostream& log) {
    // No labels means there is no such column, so nothing is logged.
    if (labels.empty()) return false;
    if (distinct(labels) > 1) return true;
    log << file << ": every observation has the " << what << " \"" << labels.front() << "\"; the column is left out\n";
    return false;
}

// Whether the names `a` and `b` are one file: the same file on disk (also
// through a link or another spelling), or, for names not there yet, the same
// path once written out in full.
bool same_file(const std::string& a, const std::string& b) {
    // stat follows links, so a link and its target have the same device and inode. When either
    // name cannot be read this way, the paths are compared instead.
    struct stat sa {};
    struct stat sb {};
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // The error codes keep a path that cannot be resolved from throwing; the two names then count
    // as different.
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

// The two outputs must be two files, and neither one of the inputs.
void check_output_names(const import_options& o) {
    if (same_file(o.out_map, o.out_data)) {
        throw import_error("the map file " + o.out_map + " and the data file " + o.out_data +
                           " are the same file; give two names");
    }
    // Each input goes with its option name for the message; an option not given is empty and is
    // skipped below.
    const std::pair<const char*, std::string> inputs[] = {
        {"--genotypes", o.genotypes}, {"--vcf", o.vcf}, {"--map", o.map}, {"--phenotypes", o.phenotypes}};
    for (const std::string& out : {o.out_map, o.out_data}) {
        for (const auto& in : inputs) {
            if (!in.second.empty() && same_file(out, in.second)) {
                throw import_error(out + ": the output file is the input " + in.second + " (" + in.first +
                                   "); it would be overwritten");
            }
        }
    }
}

// The written files, read by harrowvine-seed's own readers, must give what
// was meant to be written.
void check_read_back(const std::string& map_file, const std::string& data_file, const genotype_set& set,
                     const map_layout& layout, const phenotype_set& p, const data_contents& contents) {
    std::unique_ptr<data> pop;
    // The loader's errors arrive as plain C strings or std::string, not as exception classes, so
    // both are caught and turned into import_error.
    try {
        pop = load_population(map_file, data_file);
    } catch (const char* message) {
        throw import_error("the files written do not read back: " + std::string(message));
    } catch (const std::string& message) {
        throw import_error("the files written do not read back: " + message);
    }
    auto differ = [](const std::string& what) {
        throw import_error("the files written read back with other " + what + " than were written");
    };
    // The counts are compared before the names and genotypes, so that the loops below index only
    // what the loader has filled.
    if (pop->chr_num != static_cast<int>(layout.chromosomes.size())) differ("chromosomes");
    for (std::size_t c = 0; c < layout.chromosomes.size(); ++c) {
        const auto& chr = layout.chromosomes[c];
        if (pop->chr_names[c] != chr.name || pop->marker_num[c] != static_cast<int>(chr.markers.size())) {
            differ("chromosomes");
        }
        for (std::size_t k = 0; k < chr.markers.size(); ++k) {
            // The layout holds indexes into the set, so the k-th marker of a chromosome can be at
            // another place in the set; its name and calls are found through that index.
            if (pop->marker_names[c][k] != set.markers[chr.markers[k].marker]) differ("markers");
            for (std::size_t i = 0; i < set.lines.size(); ++i) {
                if (pop->geno[c][i][k] != set.calls[chr.markers[k].marker][i]) differ("genotypes");
            }
        }
    }
    if (pop->line_names.size() != set.lines.size()) differ("lines");
    for (std::size_t i = 0; i < set.lines.size(); ++i) {
        // The loader is expected to give line names in upper case, while the set keeps them as
        // written.
        if (pop->line_names[i] != upper(set.lines[i])) differ("lines");
    }
    if (pop->obs_num != static_cast<int>(p.rows.size()) || pop->trait_names != p.trait_names) differ("traits");
    // The loader keeps only the present observations of a trait, so i runs over the rows and j
    // over the present ones. Values 1.2, ".", 3.4 must give the observations 0 and 2.
    for (std::size_t t = 0; t < p.trait_names.size(); ++t) {
        std::size_t j = 0;
        for (std::size_t i = 0; i < p.rows.size(); ++i) {
            if (p.values[t][i] == ".") continue;
            // The bound on j comes first, as it guards the indexing after it.
            if (j >= pop->present_obs[t].size() || pop->present_obs[t][j] != static_cast<int>(i) ||
                pop->parents[t][0][j] != static_cast<int>(contents.mother[i]) ||
                pop->parents[t][1][j] != static_cast<int>(contents.father[i])) {
                differ("observations");
            }
            ++j;
        }
        // Catches observations read back beyond the last one expected.
        if (j != pop->present_obs[t].size()) differ("observations");
    }
}

void summary(std::ostream& log, const import_options& o, const genotype_set& set, std::size_t markers_read,
             const map_layout& layout, const phenotype_set& p, const data_contents& contents) {
    // Ordered pairs of mother and father: A x B and B x A count as two crosses.
    std::set<std::pair<std::size_t, std::size_t>> crosses;
    for (std::size_t j = 0; j < contents.mother.size(); ++j) crosses.emplace(contents.mother[j], contents.father[j]);
    log << "harrowvine-import: " << layout.chromosomes.size() << " chromosomes, " << layout.markers()
        << " markers kept and " << markers_read - layout.markers() << " dropped, " << set.lines.size() << " lines, "
        << p.rows.size() << " observations of " << crosses.size() << " crosses, " << p.trait_names.size()
        << (p.trait_names.size() == 1 ? " trait" : " traits");
    if (contents.environments) log << ", " << distinct(p.environments) << " environments";
    if (contents.replications) log << ", " << distinct(p.replications) << " replications";
    log << '\n';
    for (std::size_t t = 0; t < p.trait_names.size(); ++t) {
        std::size_t missing = 0;
        for (const auto& v : p.values[t]) missing += v == ".";
        std::ostringstream share;
        // A percentage with one decimal: 3 missing of 40 rows gives 7.5.
        share << std::fixed << std::setprecision(1) << 100.0 * static_cast<double>(missing) / p.rows.size();
        log << "  trait " << p.trait_names[t] << ": " << share.str() << " % missing (" << missing << " of "
            << p.rows.size() << ")\n";
    }
    log << "harrowvine-import: wrote " << o.out_map << " and " << o.out_data << '\n';
}

}  // namespace

// The output names are checked before anything is read or written. The caller must give a VCF file
// when it gives no map, because the positions then come from the VCF records.
void import_files(const import_options& o, std::ostream& log) {
    check_output_names(o);
    genotype_codes codes;
    // Empty text would fail in apply as a malformed entry, so it is skipped and the defaults stay.
    if (!o.codes.empty()) codes.apply(o.codes);

    genotype_set set;
    std::unique_ptr<vcf_markers> vcf;
    if (!o.vcf.empty()) {
        vcf = std::make_unique<vcf_markers>(read_vcf(o.vcf, o.parent1, o.parent2, log));
        // Only the set is moved out; the parent indexes and physical positions in vcf are still
        // needed below.
        set = std::move(vcf->set);
    } else {
        set = read_genotype_table(o.genotypes, codes, log);
    }
    const phenotype_set p = read_phenotypes(o.phenotypes, o.columns, log);

    data_contents contents;
    // A pointer to the local p, which has to outlive contents.
    contents.phenotypes = &p;
    contents.mode = o.mode == "endosperm" ? "ENDOSPERM" : "EMBRYO";
    resolve_parents(set, p, contents);
    if (vcf) {
        // Dropping comes before the name check, so a parent sample that no cross uses may have a
        // name the data file would not take. It needs the indexes from resolve_parents and
        // renumbers them.
        drop_unused_parents(*vcf, set, contents);
        check_vcf_lines(set);
    }
    contents.environments = use_column(p.environments, p.file, "environment", log);
    contents.replications = use_column(p.replications, p.file, "replication", log);

    std::vector<placement> placements;
    if (!o.map.empty()) {
        placements = place_by_map(set, read_map_table(o.map), log);
    } else {
        placements = vcf->physical;
        // Bases to cM: at 2 cM per Mb, a site at 1,500,000 becomes 1,500,000 * 2 / 1e6 = 3 cM.
        for (auto& pl : placements) pl.position = pl.position * o.cm_per_mb / 1e6;
    }
    // A negative bin stands for no choice and becomes 0.5 cM for a VCF file; a genotype table uses
    // 0.
    const double bin = vcf ? (o.bin < 0 ? 0.5 : o.bin) : 0;
    map_layout layout;
    try {
        layout = build_layout(set, std::move(placements), bin, log);
    } catch (const import_error& e) {
        // The hint is added only when the positions were scaled from bases and the message is
        // exactly the one for no chromosome left. Other errors pass on unchanged.
        if (vcf && o.map.empty() && std::string(e.what()) == no_chromosome_left) {
            std::ostringstream hint;
            hint << e.what() << " (the positions come from --cm-per-mb " << o.cm_per_mb << ": sites 1 Mb apart lie "
                 << o.cm_per_mb << " cM apart, and --bin " << bin << " thins markers closer than " << bin
                 << " cM to one)";
            throw import_error(hint.str());
        }
        throw;
    }

    // Both files are staged before the check, which reads the names returned by add and not the
    // final ones. If it throws, commit is not reached.
    try {
        staged::file_set files;
        const std::string map_temp = files.add(o.out_map, map_file_text(layout, o.map_function));
        const std::string data_temp = files.add(o.out_data, data_file_text(set, layout, contents));
        check_read_back(map_temp, data_temp, set, layout, p, contents);
        files.commit();
    } catch (const staged::file_error& e) {
        throw import_error(e.what());
    }
    summary(log, o, set, set.markers.size(), layout, p, contents);
}

}  // namespace hv_import
