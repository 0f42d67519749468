// The checked write of the files of one result: the result file, its
// companion heritability file and its prediction file, or any other set of
// files that belong together.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class MCIM;

// The files of one result, put in place all or none through file_commit
// (file_commit.h), which says how; this class words its failures for the
// result files. place() goes in these steps:
//   1. every target is checked before anything is written: a folder, or a
//      link to one, under a target's name is refused ("The result file
//      \"NAME\" is a folder!"), and so is a pipe, socket or device ("Can not
//      create the result file \"NAME\"!");
//   2. the temporary files (the name with ".partial." and six random
//      characters appended) are created and written; when one cannot be
//      created ("Can not create the result file \"NAME\"!") or written
//      ("Can not write the result file \"NAME\"!"), every temporary file made
//      so far is removed and nothing else is touched;
//   3. the files are renamed over their final names one after the other; an
//      earlier file under a name is kept aside (a hard link, or a rename where
//      links are not possible) until all are in place, and a rename that fails
//      puts every earlier file back ("Can not write the result file
//      \"NAME\"!"), so the folder holds the old set or the new one;
//   4. a regular file of an earlier run under a name this set retire()s (it
//      does not write it any more) is removed in the same step, with the note
//      "NOTE: removed \"NAME\" of an earlier run, which this run does not
//      write" on `notes`; anything else under such a name (a folder, a link)
//      is not touched.
// An interrupting signal (SIGINT, SIGTERM, SIGHUP) that arrives while the files
// are written and renamed is held back; the temporary files are then removed
// and the signal ends the process, so an interrupted run leaves no new file.
// Messages are thrown as std::string.
class result_file_set {
public:
    using fill_function = std::function<void(std::ostream&)>;

    result_file_set() = default;
    virtual ~result_file_set() = default;
    result_file_set(const result_file_set&) = delete;
    result_file_set& operator=(const result_file_set&) = delete;

    // One more file of the set, its text written by `fill`.
    void add(const std::string& name, fill_function fill);
    void add_text(const std::string& name, std::string text);
    // A name this set no longer writes: an earlier file under it goes.
    void retire(const std::string& name);
    // The names of the files added, in order.
    std::vector<std::string> names() const;
    // Puts the files in place as described above. `before_renames`, when
    // given, runs once every temporary file is written, before the first
    // rename (a companion that is placed with the set, such as the record
    // folder); when it throws, the temporary files are removed and nothing
    // is renamed.
    void place(std::ostream* notes = nullptr, const std::function<void()>& before_renames = {});

protected:
    // Renames `from` to `to` (std::rename); true on success. Every rename
    // of place() goes through it: the new files, the earlier files kept
    // aside where no link can be made, and those put back.
    virtual bool move(const std::string& from, const std::string& to);

private:
    struct entry {
        std::string name;
        fill_function fill;
    };
    std::vector<entry> _files;
    std::vector<std::string> _retired;
};

// Checks that each of `names` can be written as place() would: no folder
// (or link to one), pipe, socket or device under the name, and a temporary file can be created (and is removed again)
// in its folder. Throws place()'s messages.
void check_result_targets(const std::vector<std::string>& names);

// Writes the result file `result_name` through mapping.output(os, decimals,
// width, show_selection, show_plot), the heritability and variance-component
// texts (mapping.output_heritability) into the companion file `result_name` +
// ".h2.txt" and, when superior_genotype_prediction is set in the mapping's
// options (mapping.get_options()), the predicted genotypes and crosses
// (write_predictions with those options, prediction_writer.h) into the
// companion file `result_name` + ".pred.txt"; without it, a prediction file
// of an earlier run under that name is retired (result_file_set), so it cannot
// be taken for this run's. The files are one result_file_set; notes go to
// `notes`.
//
// The record of the run (result_record.h) goes into the folder
// record_folder_name(result_name), RESULT.record: its tables are written into a
// temporary folder of its own (the name with ".partial." and six random
// characters), which is put in place just before the files (a record folder of
// an earlier run is replaced) and taken back when the files cannot be placed;
// a failure names the folder in the message.
void write_results(const MCIM& mapping, const std::string& result_name, int decimals, int width, bool show_plot,
                   bool show_selection, std::ostream* notes = nullptr);

// The names write_results writes for `result_name` (with the prediction file
// when `predict`).
std::vector<std::string> result_file_names(const std::string& result_name, bool predict);

// Checks that the result file `result_name` can be created, by creating and
// removing a temporary file in its folder as write_results does; throws
// "Can not create the result file \"NAME\"!" when it cannot.
void check_result_folder(const std::string& result_name);

// Writes `text` into the file `name` through a temporary file of its own and
// a rename, as write_results does; throws the std::string
// "Can not write the file \"NAME\"!" on failure, leaving no file behind.
void write_text_file(const std::string& name, const std::string& text);

// Name of the companion file of a result file.
std::string heritability_file_name(const std::string& result_name);
// Name of the prediction companion file of a result file.
std::string prediction_file_name(const std::string& result_name);
