// The work done after the three file names are known: the checks of the
// output names, reading the map and data files, the choice of traits, the
// mapping run, the result files and the run record.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "driver/run_record.h"
#include "driver/settings.h"
#include "driver/trait_selection.h"

struct analysis_request {
    std::string map_file;
    std::string data_file;
    std::string result_file;
    std::string settings_file;       // the settings file read (harrowvine.conf or --config FILE)
    bool settings_written = false;   // it was written with the defaults by this run
    std::vector<trait_item> traits;  // --traits; empty for every trait
};

// What a run has done so far: its record and stage clock. `armed` is set once
// the output names passed their checks, so that the record may be written
// beside the result file.
struct run_log {
    run_record record;
    stage_clock clock;
    bool armed = false;
};

// Starts the record: version, start time, folder.
void begin_run(run_log& log);

// Checks the output names (safe_files.h), reads the map and data files,
// keeps the traits of the request, runs the mapping with the settings `s` and
// writes the result file and its companion; progress messages go to `out`.
// Failures are thrown as const char* or std::string messages. `log` is filled
// as the run goes (its record lists the values of `s`).
void run_analysis(const analysis_request& request, const settings& s, std::ostream& out, run_log& log);

// Completes the record with the exit status, the message reported (empty
// when none) and the times, and writes it when the log is armed: a run that
// ended with status 0 into RESULT.run.txt (a RESULT.failed.run.txt of an
// earlier run is removed, with a note on `err`), a run that failed into
// RESULT.failed.run.txt, so that the record beside the result files of an
// earlier run stays theirs. Returns the message when the record cannot be
// written (empty when it was); the run has failed then, and after a run
// that wrote its result files the earlier RESULT.run.txt is removed, since
// it does not describe them.
std::string finish_run(run_log& log, const analysis_request& request, int status, const std::string& message,
                       std::ostream& err);
