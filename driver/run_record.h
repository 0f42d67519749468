// The run record RESULT.run.txt (RESULT.failed.run.txt for a run that failed): how a result file was made (program
// version, start time, folder, input and output files with sizes and SHA-256 checksums, the settings in effect, the
// traits analysed and left out, the thread count, the wall time of every stage) and how the run ended.
//
// The text is one fact per line, its fields separated by tabs, a file name
// always last (so it may hold blanks):
//   harrowvine-seed run record
//   version<TAB>1.0
//   started<TAB>2026-12-25T01:30:00Z
//   folder<TAB>/where/it/ran
//   file<TAB>ROLE<TAB>SIZE<TAB>SHA256<TAB>NAME     (map, data, settings, result, companion)
//   settings_file<TAB>NAME                         (settings_file_written<TAB>NAME when made with the defaults)
//   setting<TAB>KEY<TAB>VALUE                      (every key, in the order of the default file)
//   data_traits<TAB>N                              (traits in the data file)
//   trait<TAB>NUMBER<TAB>NAME                      (analysed)
//   left_out<TAB>NUMBER<TAB>NAME<TAB>REASON        (not analysed: cannot be mapped)
//   piece<TAB>NAME                                 (a merged record: the pieces it came from)
//   threads<TAB>N
//   stage<TAB>SECONDS<TAB>NAME
//   wall_seconds<TAB>SECONDS
//   exit_status<TAB>0 | 255
//   message<TAB>TEXT                               (the failure reported, when there was one)
// Lines of unknown kinds are skipped by the reader.
#pragma once

#include <chrono>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// One file the run read or wrote. size -1 and an empty checksum when the
// file could not be read.
struct file_fact {
    std::string role;
    std::string name;
    long long size = -1;
    std::string sha256;
};

struct trait_entry {
    int number = 0;  // in the data file, from 1
    std::string name;
    std::string reason;  // left-out traits only
};

struct run_record {
    std::string version;
    std::string started;
    std::string folder;
    std::vector<file_fact> files;
    std::string settings_file;
    bool settings_written = false;
    std::vector<std::pair<std::string, std::string>> settings;
    int data_traits = 0;
    std::vector<trait_entry> traits;
    std::vector<trait_entry> left_out;
    std::vector<std::string> pieces;
    int threads = 0;
    std::vector<std::pair<std::string, double>> stages;
    double wall_seconds = 0;
    int exit_status = 0;
    std::string message;

    // The file of `role`, or nullptr.
    const file_fact* file(const std::string& role) const;
};

// Name of the run record of a result file: RESULT.run.txt. It is the record
// of the run that made the result files beside it.
std::string run_record_name(const std::string& result_name);
// Name of the record of a run that failed: RESULT.failed.run.txt. A failed run
// writes its record here, so that the record of the run that made the result
// files beside it stays as it is.
std::string failed_run_record_name(const std::string& result_name);

void write_run_record(std::ostream& os, const run_record& record);
// Reads a record written by write_run_record. Throws the std::string
// "NAME: not a run record" when the first line is not the record's title, and
// "NAME: bad line N of the run record" for a known kind with bad fields.
run_record read_run_record(std::istream& in, const std::string& name);

// Size and SHA-256 of the file `name` (size -1 when it cannot be read).
file_fact describe_file(const std::string& role, const std::string& name);

// The SHA-256 of `text`, in lower-case hex.
std::string sha256_hex(const std::string& text);

// The current time as UTC in the form 2026-12-25T01:30:00Z.
std::string utc_now();

// Stage times of a run: a stage runs from its begin to the next begin or to
// the end; begin and end take the wall clock.
class stage_clock {
public:
    stage_clock();
    void begin(const std::string& name);
    void end();
    // The name of the stage running now; empty between stages.
    const std::string& current() const {
        static const std::string none;
        return _running ? _name : none;
    }
    // The stages ended so far, and the time since the clock was made.
    const std::vector<std::pair<std::string, double>>& stages() const { return _stages; }
    double elapsed() const;

private:
    using clock = std::chrono::steady_clock;
    clock::time_point _start;
    clock::time_point _stage_start;
    std::string _name;
    bool _running = false;
    std::vector<std::pair<std::string, double>> _stages;
};
