/*
 * Joins the results of several runs over different traits of one data file. read_piece loads a
 * piece and checks its files against the sizes and hashes in its run record; merge_pieces checks
 * that the pieces belong together, cuts their texts into trait blocks and strings these together
 * in trait order; write_merged puts the texts and a new run record on disk as one set. The calls
 * belong in that order, and the code's own failures are thrown as message strings.
 */
#include "tools/merge/merge_pieces.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "driver/trait_selection.h"
#include "mapping/result_blocks.h"
#include "mapping/result_record.h"
#include "mapping/result_writer.h"
#include "tools/import/staged_files.h"

namespace {

// Reads in binary, so that the size and hash taken from the text are those of the bytes on disk.
// `what` only words the error message.
std::string read_text(const std::string& name, const std::string& what) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw "Can not open the " + what + " \"" + name + "\"!";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of an output file of a piece, checked against its record.
std::string checked_output(const run_record& record, const std::string& role, const std::string& name,
                           const std::string& what) {
    const std::string text = read_text(name, what);
    const file_fact* fact = record.file(role);
    if (fact == nullptr) throw "The run record of \"" + name + "\" does not describe it!";
    if (fact->size != static_cast<long long>(text.size()) || fact->sha256 != sha256_hex(text))
        throw "The " + what + " \"" + name + "\" is not the one its run record describes (changed since the run?)!";
    return text;
}

// The line that starts the block of a trait in the files of a piece: the
// single-locus writers put a blank after "_trait", the epistasis writers none.
bool is_trait_line(const std::string& line, const trait_entry& trait) {
    const std::string tail = std::to_string(trait.number) + " " + trait.name;
    return line == ResultBlocks::trait + (" " + tail) || line == ResultBlocks::trait + tail;
}

// Splits `text` into one block per trait of `traits` (in their order); each
// block begins with the trait's line and runs to the next block.
std::vector<std::string> split_blocks(const std::string& text, const std::vector<trait_entry>& traits,
                                      const std::string& name) {
    std::vector<std::size_t> starts;
    std::size_t next = 0;
    for (std::size_t at = 0; at < text.size() && next < traits.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Only the line of the next expected trait is looked for, so the blocks have to stand in
        // the order of the run record. What lies between two such lines belongs to the earlier
        // block.
        if (is_trait_line(text.substr(at, end - at), traits[next])) {
            starts.push_back(at);
            ++next;
        } else if (starts.empty()) {
            // The first trait's line must be the very first line of the text; anything before it
            // would belong to no block.
            break;
        }
        at = end + 1;
    }
    if (starts.size() != traits.size() || (!starts.empty() && starts[0] != 0)) {
        // Picks the first trait whose line was not found: with 2 of 3 found, index 2 is the third.
        // The minimum keeps the index in range.
        const trait_entry& missing = traits[std::min(starts.size(), traits.size() - 1)];
        throw "The file \"" + name + "\" holds no block of trait " + std::to_string(missing.number) + " \"" +
            missing.name + "\" where its run record lists it!";
    }
    std::vector<std::string> blocks;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        blocks.push_back(text.substr(starts[i], end - starts[i]));
    }
    return blocks;
}

// What must be the same in every piece: (what, value) pairs.
std::vector<std::pair<std::string, std::string>> origin(const run_record& r) {
    std::vector<std::pair<std::string, std::string>> facts;
    facts.emplace_back("program version", r.version);
    for (const char* role : {"map", "data"}) {
        const file_fact* f = r.file(role);
        facts.emplace_back(std::string(role) + " file", f ? std::to_string(f->size) + " " + f->sha256 : "");
    }
    for (const auto& s : r.settings) facts.emplace_back("setting " + s.first, s.second);
    facts.emplace_back("number of traits in the data file", std::to_string(r.data_traits));
    return facts;
}

// The traits a merge must cover: every trait of the data file, or those of
// the list (numbers or the names the pieces give them).
std::set<int> wanted_traits(const std::string& list, int data_traits, const std::map<int, std::string>& names) {
    std::set<int> wanted;
    if (list.empty()) {
        for (int t = 1; t <= data_traits; ++t) wanted.insert(t);
        return wanted;
    }
    for (const trait_item& item : parse_trait_list(list)) {
        if (item.name.empty()) {
            // The message names the first number that is too high: with 5 traits, "3-9" reports 6
            // and "8-9" reports 8.
            if (item.last > data_traits)
                throw "The trait " + std::to_string(std::max(item.first, data_traits + 1)) +
                    " of --traits is not in the data file, which has " + std::to_string(data_traits) + " traits!";
            for (int t = item.first; t <= item.last; ++t) wanted.insert(t);
            continue;
        }
        // A name is looked up among the traits the pieces hold, left-out ones included; if two
        // traits share it, the lowest number is taken.
        const auto it = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.second == item.name; });
        if (it == names.end()) throw "The trait \"" + item.name + "\" of --traits is in none of the pieces!";
        wanted.insert(it->first);
    }
    return wanted;
}

}  // namespace

merge_piece read_piece(const std::string& name) {
    merge_piece piece;
    piece.name = name;
    const std::string record_name = run_record_name(name);
    const std::string record_text = read_text(record_name, "run record");
    std::istringstream record_in(record_text);
    piece.record = read_run_record(record_in, record_name);
    // The record's reader leaves the times out; the wall time is its own line.
    const std::size_t wall = record_text.find("\nwall_seconds\t");
    // 14 is the length of the searched text with its line break and tab, so strtod starts at the
    // number. Without such a line wall_seconds keeps its default.
    if (wall != std::string::npos) piece.wall_seconds = std::strtod(record_text.c_str() + wall + 14, nullptr);
    if (piece.record.exit_status != 0)
        throw "The run of \"" + name + "\" failed (exit status " + std::to_string(piece.record.exit_status) + ")!";
    piece.result = checked_output(piece.record, "result", name, "result file");
    piece.companion = checked_output(piece.record, "companion", heritability_file_name(name), "companion file");
    // Whether there is a prediction file is decided by the record, not by a file that happens to
    // lie beside the piece.
    if (piece.record.file("prediction") != nullptr) {
        piece.has_prediction = true;
        piece.prediction = checked_output(piece.record, "prediction", prediction_file_name(name), "prediction file");
    }
    return piece;
}

// Works in two passes: the first checks each piece against the first one and notes where each
// trait lies, the second cuts and joins the texts. `merge_seconds` only goes into the record.
merged_files merge_pieces(const std::vector<merge_piece>& pieces, const std::string& traits, double merge_seconds) {
    if (pieces.empty()) throw std::string("No piece to merge!");
    const merge_piece& first = pieces.front();
    const auto first_origin = origin(first.record);
    // trait number -> (piece, block index) of every analysed trait; left-out traits.
    std::map<int, std::pair<std::size_t, std::size_t>> where;
    std::map<int, trait_entry> left_out;
    std::map<int, std::string> names;
    std::map<int, std::string> holder;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const merge_piece& piece = pieces[p];
        const auto facts = origin(piece.record);
        for (std::size_t i = 0; i < facts.size() && i < first_origin.size(); ++i) {
            if (facts[i] != first_origin[i])
                throw "The pieces \"" + first.name + "\" and \"" + piece.name + "\" come from different runs: their " +
                    facts[i].first + " differs!";
        }
        if (facts.size() != first_origin.size())
            throw "The pieces \"" + first.name + "\" and \"" + piece.name + "\" come from different runs!";
        // Mixed pieces would give a prediction file that lacks some traits.
        if (piece.has_prediction != first.has_prediction)
            throw "The pieces \"" + first.name + "\" and \"" + piece.name + "\" differ in their prediction files!";
        auto claim = [&](const trait_entry& t) {
            // emplace fails on a number already held and leaves the first holder in place, so the
            // message can name both pieces. Left-out traits are claimed too.
            if (!holder.emplace(t.number, piece.name).second)
                throw "The trait " + std::to_string(t.number) + " \"" + t.name + "\" is in both \"" + holder[t.number] +
                    "\" and \"" + piece.name + "\"!";
            names[t.number] = t.name;
        };
        for (std::size_t b = 0; b < piece.record.traits.size(); ++b) {
            claim(piece.record.traits[b]);
            where[piece.record.traits[b].number] = {p, b};
        }
        for (const trait_entry& t : piece.record.left_out) {
            claim(t);
            left_out[t.number] = t;
        }
    }
    // This tests coverage only: a trait that the pieces hold but `traits` does not list is merged
    // all the same.
    for (int t : wanted_traits(traits, first.record.data_traits, names)) {
        if (holder.count(t) == 0) throw "The trait " + std::to_string(t) + " is in none of the pieces!";
    }

    std::vector<std::vector<std::string>> result_blocks, companion_blocks, prediction_blocks;
    for (const merge_piece& piece : pieces) {
        result_blocks.push_back(split_blocks(piece.result, piece.record.traits, piece.name));
        companion_blocks.push_back(
            split_blocks(piece.companion, piece.record.traits, heritability_file_name(piece.name)));
        if (piece.has_prediction)
            prediction_blocks.push_back(
                split_blocks(piece.prediction, piece.record.traits, prediction_file_name(piece.name)));
    }
    merged_files merged;
    merged.has_prediction = first.has_prediction;
    run_record& r = merged.record;
    // The origin check has shown the version, settings and input contents to be equal, so the
    // first piece can speak for all. The folder and the settings file are not compared; they are
    // simply the first piece's.
    r.version = first.record.version;
    r.started = utc_now();
    r.folder = first.record.folder;
    for (const char* role : {"map", "data"})
        if (const file_fact* f = first.record.file(role)) r.files.push_back(*f);
    r.settings_file = first.record.settings_file;
    r.settings = first.record.settings;
    r.data_traits = first.record.data_traits;
    // With piece 0 holding traits 1 and 4 and piece 1 holding trait 2, `where` maps 1 to (0,0), 2
    // to (1,0) and 4 to (0,1), so the texts follow as 1, 2, 4 whatever the order of the pieces.
    for (const auto& w : where) {  // in trait order
        const std::size_t p = w.second.first, b = w.second.second;
        merged.result += result_blocks[p][b];
        merged.companion += companion_blocks[p][b];
        if (merged.has_prediction) merged.prediction += prediction_blocks[p][b];
        r.traits.push_back(pieces[p].record.traits[b]);
    }
    for (const auto& l : left_out) r.left_out.push_back(l.second);
    for (const merge_piece& piece : pieces) {
        r.pieces.push_back(piece.name);
        // Threads take the largest value, while the times add up: runs of 100 and 250 seconds and
        // a merge of 2 add 352.
        r.threads = std::max(r.threads, piece.record.threads);
        r.stages.emplace_back("run of " + piece.name, piece.wall_seconds);
        r.wall_seconds += piece.wall_seconds;
    }
    r.stages.emplace_back("merge", merge_seconds);
    r.wall_seconds += merge_seconds;
    return merged;
}

namespace {

// A record folder of an earlier run, moved aside under a temporary name
// beside it while the merged files are put in place.
class record_aside {
public:
    // Does nothing when there is no such folder. Throws when the folder can not be moved, which in
    // write_merged comes before the commit.
    explicit record_aside(std::string name) : name_(std::move(name)) {
        std::error_code ec;
        if (!std::filesystem::is_directory(name_, ec)) return;
        std::string temp = name_ + ".partial.XXXXXX";
        // mkdtemp replaces the six X's and creates an empty folder, which rename can then replace
        // with the earlier record. temp_ is set only after both succeed, so it also tells whether
        // there is anything to put back.
        if (mkdtemp(&temp[0]) == nullptr || std::rename(name_.c_str(), temp.c_str()) != 0) {
            std::filesystem::remove(temp, ec);
            throw "Can not write the file \"" + name_ + "\" (the record of an earlier run can not be moved); " +
                "no merged file is written!";
        }
        temp_ = temp;
    }
    record_aside(const record_aside&) = delete;
    record_aside& operator=(const record_aside&) = delete;
    // Puts the folder back unless the merge kept its files.
    ~record_aside() {
        if (!temp_.empty() && !done_) std::rename(temp_.c_str(), name_.c_str());
    }
    // The merged files are in place: the earlier record goes; true when there was one.
    bool remove() {
        // Set before the deletion, so that a folder only partly deleted is not put back under its
        // old name.
        done_ = true;
        if (temp_.empty()) return false;
        std::error_code ec;
        std::filesystem::remove_all(temp_, ec);
        return true;
    }

private:
    std::string name_, temp_;
    bool done_ = false;
};

}  // namespace

// Describes the texts from memory before they are on disk, so that the run record can join the
// same set as the files it describes. Returns notes on what was removed.
std::vector<std::string> write_merged(const merged_files& merged, const std::string& result) {
    run_record record = merged.record;
    auto fact = [](const std::string& role, const std::string& name, const std::string& text) {
        return file_fact{role, name, static_cast<long long>(text.size()), sha256_hex(text)};
    };
    record.files.push_back(fact("result", result, merged.result));
    record.files.push_back(fact("companion", heritability_file_name(result), merged.companion));
    if (merged.has_prediction)
        record.files.push_back(fact("prediction", prediction_file_name(result), merged.prediction));
    std::ostringstream record_text;
    write_run_record(record_text, record);
    std::vector<std::string> notes;
    try {
        staged::file_set files;
        files.add(result, merged.result);
        files.add(heritability_file_name(result), merged.companion);
        if (merged.has_prediction)
            files.add(prediction_file_name(result), merged.prediction);
        else
            files.remove_with_commit(prediction_file_name(result));
        files.add(run_record_name(result), record_text.str());
        // Declared after `files` and before the commit: if commit throws, this object is destroyed
        // first and moves the folder back.
        record_aside earlier(record_folder_name(result));
        for (const std::string& removed : files.commit())
            notes.push_back("removed \"" + removed +
                            "\", the prediction file of an earlier run: the pieces have no "
                            "predictions");
        if (earlier.remove())
            notes.push_back("removed \"" + record_folder_name(result) +
                            "\", the record of an earlier run: the records of the pieces are not merged");
    } catch (const staged::file_error& e) {
        throw "Can not write the file \"" + e.file() + "\" (" + e.reason() + "); no merged file is written!";
    }
    return notes;
}
