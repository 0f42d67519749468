// predictions.tsv: the prediction companion file RESULT.pred.txt (superior
// genotypes, best and worst crosses, the correlation check) as one long
// table, its numbers and names as printed there.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mapping/result_blocks.h"
#include "mapping/result_record.h"
#include "tools/tables/tables.h"

namespace Tables {

namespace {

std::string prediction_name(const table_input& in) { return in.result.file_name + ".pred.txt"; }

// Splits at runs of blanks and tabs; a blank line gives no words, which the reader uses as its
// test for one.
std::vector<std::string> split_words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

namespace blocks = ResultBlocks;

// Searching backwards from position 0 can match only at the start of the line.
bool starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// Whether `line` starts with the block label `label` and a blank.
bool starts_label(const std::string& line, const char* label) {
    // The blank after the label is required, so a longer word that merely begins with the label,
    // or the label alone on its line, does not match.
    const std::size_t n = std::char_traits<char>::length(label);
    return starts(line, label) && line.size() > n && line[n] == ' ';
}

const char* const correlation_label = "correlation of predicted and observed cross means: ";

// Reads the file line by line into the table; `fault` names the line that
// does not fit the layout.
class prediction_reader {
public:
    // Name, map and table are held by reference and must outlive the reader.
    prediction_reader(const std::string& name, const genome_axis& axis, tsv_table& out)
        : name_(name), axis_(axis), out_(out) {}

    void read(std::istream& in) {
        std::string line;
        while (std::getline(in, line)) {
            // Counted before the line is handled, so faults number lines from 1.
            ++line_;
            take(line);
        }
        // Locus rows wait for the value line; any still waiting here would be lost without notice.
        if (!pending_.empty()) fault("the superior genotype has no \"predicted value:\" line");
    }

private:
    // Throws a std::string, which a handler for std::exception does not catch.
    [[noreturn]] void fault(const std::string& what) const {
        throw "The prediction file \"" + name_ + "\", line " + std::to_string(line_) + ": " + what;
    }

    // Five leading cells, seven locus cells and four result cells make the 16 columns of the
    // header in predictions(); callers must pass lists of exactly those lengths, with NA where
    // nothing applies.
    void row(const std::string& section, int rank, std::vector<std::string> locus, std::vector<std::string> rest) {
        std::vector<std::string> cells = {trait_, trait_name_, env_, section, std::to_string(rank)};
        cells.insert(cells.end(), locus.begin(), locus.end());
        cells.insert(cells.end(), rest.begin(), rest.end());
        out_.add(std::move(cells));
    }

    void take(const std::string& line) {
        const std::vector<std::string> w = split_words(line);
        // An open block takes the line first, because its locus rows, cross rows and closing blank
        // line would otherwise be skipped or rejected by the tests below.
        if (state_ == in_superior) return superior_line(line, w);
        if (state_ == in_crosses) return cross_line(w);
        if (w.empty() || starts_label(line, blocks::prediction) || starts(line, "offspring: ") || starts(line, "no "))
            return;
        if (starts_label(line, blocks::trait)) {
            if (w.size() < 3) fault("a trait line without a number and a name");
            trait_ = w[1];
            // The name is cut from the line rather than taken from the words, so blanks inside it
            // survive. After the label come one blank, the number and one blank: for number 12 the
            // name starts 4 characters past the label.
            trait_name_ = line.substr(blocks::length(blocks::trait) + 1 + w[1].size() + 1);
            // Drops the environment of the previous trait; NA stays unless a main effects or
            // environment line follows.
            env_ = Tsv::na;
        } else if (starts(line, blocks::main_effects)) {
            env_ = "all";
        } else if (starts_label(line, blocks::environment)) {
            if (w.size() < 3) fault("an environment line without a number and a label");
            env_ = w[2];
        } else if (line == blocks::superior_increase || line == blocks::superior_decrease) {
            // The section cell is the block's title line less its first character. The header flag
            // makes the next line be checked as column titles.
            section_ = line.substr(1);
            state_ = in_superior;
            header_ = true;
        } else if (line == blocks::best_crosses || line == blocks::worst_crosses) {
            section_ = line.substr(1);
            state_ = in_crosses;
            header_ = true;
            // Each cross list counts its ranks from 1 again.
            rank_ = 0;
        } else if (starts(line, correlation_label)) {
            // "... means: R (N crosses)" or "... means: not defined (N crosses)".
            const std::size_t from = std::string(correlation_label).size();
            // The last parenthesis opens the count: "0.8312 (24 crosses)" gives the value 0.8312
            // and the count 24.
            const std::size_t open = line.rfind('(');
            if (open == std::string::npos || open < from) fault("no number of crosses");
            std::string r = line.substr(from, open - from);
            // Cuts the blank before the parenthesis; a text of blanks only becomes empty, since
            // npos + 1 is 0.
            r = r.substr(0, r.find_last_not_of(' ') + 1);
            const std::vector<std::string> n = split_words(line.substr(open + 1));
            if (n.empty()) fault("no number of crosses");
            row("correlation", 1, {Tsv::na, Tsv::na, Tsv::na, Tsv::na, Tsv::na, Tsv::na, Tsv::na},
                {r == "not defined" ? Tsv::na : r, Tsv::na, Tsv::na, n[0]});
        } else {
            fault("unexpected line \"" + line + "\"");
        }
    }

    // A superior block runs from its column titles over the locus rows to the value line, which
    // closes it; group remarks in between are passed over.
    void superior_line(const std::string& line, const std::vector<std::string>& w) {
        if (header_) {
            if (w.empty() || w[0] != blocks::locus_titles[0]) fault("the superior genotype has no header line");
            header_ = false;
            return;
        }
        if (starts(line, "(a group of ")) return;
        if (starts(line, "predicted value: ")) {
            // "predicted value: V<TAB>gain over the mean: G"
            if (w.size() != 8) fault("a value line without the value and the gain");
            for (std::size_t i = 0; i < pending_.size(); ++i)
                row(section_, static_cast<int>(i) + 1, pending_[i], {w[2], w[7], Tsv::na, Tsv::na});
            pending_.clear();
            state_ = outside;
            return;
        }
        // QTL, markers, position, mother, father, offspring; the label chr@cM
        // in front.
        if (w.size() != 6) fault("a locus row without its six cells");
        // atoi stops at the hyphen, so an interval code such as 3-12 gives chromosome 3; text
        // without a leading number gives 0 and is rejected.
        const int chr = std::atoi(w[0].c_str());
        if (chr < 1 || chr > axis_.chr_num()) fault("a locus on a chromosome the map does not have");
        // The label plus the six words of the row fill the seven locus cells.
        std::vector<std::string> cells = {qtl_label(axis_.chr_name(chr - 1), std::strtod(w[2].c_str(), nullptr))};
        cells.insert(cells.end(), w.begin(), w.end());
        pending_.push_back(cells);
    }

    // A cross list starts with its column titles and ends at a blank line, where the reader goes
    // back to looking for block titles.
    void cross_line(const std::vector<std::string>& w) {
        if (header_) {
            if (w.empty() || w[0] != "mother") fault("a cross list without its header line");
            header_ = false;
            return;
        }
        if (w.empty()) {
            state_ = outside;
            return;
        }
        // Mother, father, value, observed.
        if (w.size() != 4) fault("a cross row without its four cells");
        // Yes and no become TRUE and FALSE; any other text is kept as it stands.
        const std::string observed = w[3] == "yes" ? "TRUE" : w[3] == "no" ? "FALSE" : w[3];
        // A cross has no locus of its own, so only the mother and father cells of the seven are
        // filled.
        row(section_, ++rank_, {Tsv::na, Tsv::na, Tsv::na, Tsv::na, w[0], w[1], Tsv::na},
            {w[2], Tsv::na, observed, Tsv::na});
    }

    enum { outside, in_superior, in_crosses } state_ = outside;
    const std::string& name_;
    const genome_axis& axis_;
    tsv_table& out_;
    int line_ = 0;
    std::string trait_ = Tsv::na, trait_name_ = Tsv::na, env_ = Tsv::na, section_;
    bool header_ = false;
    int rank_ = 0;
    std::vector<std::vector<std::string>> pending_;  // locus rows of a superior genotype
};

}  // namespace

bool has_predictions(const table_input& in) { return std::filesystem::is_regular_file(prediction_name(in)); }

// The rows follow the file: per trait the main block (environment "all" with
// several environments, NA with one) and then each environment; in each, the
// superior genotypes locus by locus, the crosses by rank, the correlation.
tsv_table predictions(const table_input& in) {
    tsv_table out({"trait", "trait_name", "environment", "section", "rank", "qtl_label", "interval_code", "markers",
                   "position", "mother", "father", "offspring", "value", "gain", "observed", "crosses"});
    // Kept in a local variable because the reader refers to it until read() returns.
    const std::string name = prediction_name(in);
    std::ifstream file(name);
    if (!file) throw "Can not open the prediction file \"" + name + "\"!";
    prediction_reader(name, in.axis, out).read(file);
    return out;
}

}  // namespace Tables
