#include "driver/analysis.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>

#include "driver/safe_files.h"
#include "hv_version.h"
#include "input/data_reader.h"
#include "input/population_loader.h"
#include "input/str_func.h"
#include "mapping/analysis_variant.h"
#include "mapping/mcim.h"
#include "mapping/mcim_i.h"
#include "mapping/result_record.h"
#include "mapping/result_writer.h"
#include "numeric/parallel.h"
#include "numeric/progress.h"
#include "selection/mk_slct.h"
#include "selection/mk_slct_i.h"

namespace fs = std::filesystem;

namespace {

// The mapping object for the population: the epistasis switch picks the
// analysis (MCIM with mk_slct, or MCIM_I with mk_slct_I), the number of
// environments the column kind of its selector (crossed with the
// environments with two or more), which the analysis takes as its own.
std::unique_ptr<MCIM> make_mapping(const data& pop, const settings& s) {
    const mk_slct::columns kind = column_kind_for(pop);
    const bool epistasis = s._map_epistasis == 1;
    const mapping_options o = mapping_options_of(s);
    if (epistasis) return std::make_unique<MCIM_I>(std::make_unique<mk_slct_I>(pop, kind), pop, o);
    return std::make_unique<MCIM>(std::make_unique<mk_slct>(pop, kind), pop, o);
}

// Passes console text through unchanged and times the stages of the
// analysis from its progress messages: a message that ends in "......"
// begins a stage (named by the message without the dots), any other message
// ends the running one.
class stage_marking_buf : public std::streambuf {
public:
    stage_marking_buf(std::streambuf* target, stage_clock& clock) : _target(target), _clock(clock) {}

protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        note(static_cast<char>(c));
        return _target->sputc(static_cast<char>(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) note(s[i]);
        return _target->sputn(s, n);
    }
    int sync() override { return _target->pubsync(); }

private:
    void note(char c) {
        if (c != '\n') {
            _line += c;
            return;
        }
        if (_line.size() >= 6 && _line.compare(_line.size() - 6, 6, "......") == 0) {
            std::size_t end = _line.find_last_not_of(". ");
            _clock.begin(_line.substr(0, end == std::string::npos ? 0 : end + 1));
        } else if (!_line.empty()) {
            _clock.end();
        }
        _line.clear();
    }

    std::streambuf* _target;
    stage_clock& _clock;
    std::string _line;
};

std::string current_folder() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The message of a failure in `reading` on standard error: which file it
// is about, when the message does not name it, and the reader's reason
// beside it. The message itself is reported as it stands by the handler.
void name_the_file(const std::string& message, const load_context& reading) {
    const std::string file = StrFunc::shown(reading.file, 1024);
    if (!reading.detail.empty()) {
        std::cerr << "harrowvine-seed: in the " << reading.role << " \"" << file << "\": " << reading.detail << '\n';
    } else if (message.find('"' + reading.file + '"') == std::string::npos) {
        std::cerr << "harrowvine-seed: in the " << reading.role << " \"" << file << "\":\n";
    }
}

// Leaves out the traits that cannot be mapped, each with a message in the
// style of the progress messages. When none is left of a whole data file,
// the first one's message stops the run; when none is left of the traits
// chosen with --traits (the data file has others that can be mapped: the
// reader stops otherwise), the run is a piece without blocks. Returns
// whether a trait is left.
bool leave_out_unmappable(data& pop, bool chosen, const std::string& data_file, std::ostream& out, run_record& record) {
    const std::vector<int> kept = mappable_traits(pop);
    if (kept.empty() && !chosen) {
        const std::string message = trait_fault_message(pop, 0);
        name_the_file(message, {"data file", data_file, ""});
        throw message;
    }
    if (static_cast<int>(kept.size()) == pop.get_trait_num()) return true;
    for (int t = 0; t < pop.get_trait_num(); ++t) {
        if (pop.trait_faults[static_cast<std::size_t>(t)] == trait_fault::none) continue;
        const std::string reason = pop.trait_faults[static_cast<std::size_t>(t)] == trait_fault::no_value
                                       ? "no value of it is present"
                                       : "all its values are the same";
        out << "Trait \"" << pop.get_trait_name(t) << "\" is left out: " << reason << "!\n\n";
        record.left_out.push_back({pop.get_trait_number(t), pop.get_trait_name(t), reason});
    }
    pop.keep_traits(kept);
    return !kept.empty();
}

// The output files of a run in its record.
void record_outputs(const std::string& result_file, const settings& s, run_record& record) {
    record.files.push_back(describe_file("result", result_file));
    record.files.push_back(describe_file("companion", heritability_file_name(result_file)));
    if (mapping_options_of(s).superior_genotype_prediction)
        record.files.push_back(describe_file("prediction", prediction_file_name(result_file)));
}

// load_population, with a failure placed in its file on standard error.
std::unique_ptr<data> load_named(const std::string& map_file, const std::string& data_file) {
    load_context reading;
    try {
        return load_population(map_file, data_file, &reading);
    } catch (const char* message) {
        name_the_file(message, reading);
        throw;
    } catch (const std::string& message) {
        name_the_file(message, reading);
        throw;
    }
}

}  // namespace

void begin_run(run_log& log) {
    log.record.version = hv_version;
    log.record.started = utc_now();
    log.record.folder = current_folder();
}

void run_analysis(const analysis_request& request, const settings& s, std::ostream& out, run_log& log) {
    run_record& record = log.record;
    record.settings_file = request.settings_file;
    record.settings_written = request.settings_written;
    record.settings = setting_values(s);
    record.threads = ParallelFunc::thread_count();

    const bool predict = mapping_options_of(s).superior_genotype_prediction;
    // Without a result name (the dialogue's input ended) there is nothing to
    // check and no record to write: the reading below reports the first name
    // missing, and a missing result name alone is refused before the analysis.
    const bool named = !request.result_file.empty();
    if (named) {
        check_output_names(request.result_file,
                           {{"map file", request.map_file},
                            {"data file", request.data_file},
                            {"settings file", request.settings_file}},
                           predict);
        log.armed = true;
    }

    // The map is always read before the data file: the data reader checks its
    // marker count against the map.
    log.clock.begin("reading the map and data files");
    const std::unique_ptr<data> pop = load_named(request.map_file, request.data_file);
    log.clock.end();
    if (!named) throw "Can not create the result file \"\"!";
    record.files.push_back(describe_file("map", request.map_file));
    record.files.push_back(describe_file("data", request.data_file));
    record.files.push_back(describe_file("settings", request.settings_file));
    record.data_traits = pop->get_trait_num();
    if (!request.traits.empty()) pop->keep_traits(select_traits(request.traits, *pop, request.data_file));
    const bool left = leave_out_unmappable(*pop, !request.traits.empty(), request.data_file, out, record);
    for (int t = 0; t < pop->get_trait_num(); ++t)
        record.traits.push_back({pop->get_trait_number(t), pop->get_trait_name(t), ""});
    if (!left) {
        // Nothing to analyse: the files of the piece hold no block, so that
        // the pieces of a split data file still merge into the whole run.
        result_file_set files;
        for (const std::string& name : result_file_names(request.result_file, predict)) files.add_text(name, "");
        if (!predict) files.retire(prediction_file_name(request.result_file));
        files.place(&std::cerr);
        // Nor a record: one of an earlier run would not go with these files.
        std::error_code ec;
        if (std::filesystem::is_directory(record_folder_name(request.result_file), ec))
            std::filesystem::remove_all(record_folder_name(request.result_file), ec);
        record_outputs(request.result_file, s, record);
        return;
    }

    std::unique_ptr<MCIM> mapping = make_mapping(*pop, s);
    // Progress of the long steps on standard error (only on a terminal), and
    // the step times with HV_TIMING=1; standard output is left as it is.
    const std::unique_ptr<progress_meter> meter = progress_meter::on_stderr();
    mapping->set_progress(meter->active() ? meter.get() : nullptr);
    {
        stage_marking_buf marking(out.rdbuf(), log.clock);
        std::ostream console(&marking);
        console.copyfmt(out);
        run_mapping(*mapping, console);
        console.flush();
        log.clock.end();
    }
    // The result file is written only after the whole analysis; it appears
    // under its name complete or not at all.
    log.clock.begin("writing the result files");
    const bool show = s._show_F_value == 1;
    write_results(*mapping, request.result_file, s._max_decimal, 15, show, show, &std::cerr);
    log.clock.end();
    record_outputs(request.result_file, s, record);
}

std::string finish_run(run_log& log, const analysis_request& request, int status, const std::string& message,
                       std::ostream& err) {
    log.clock.end();
    log.record.stages = log.clock.stages();
    log.record.wall_seconds = log.clock.elapsed();
    log.record.exit_status = status;
    log.record.message = message;
    if (!log.armed) return std::string();
    std::ostringstream text;
    write_run_record(text, log.record);
    const std::string good = run_record_name(request.result_file);
    const std::string failed = failed_run_record_name(request.result_file);
    result_file_set record;
    record.add_text(status == 0 ? good : failed, text.str());
    if (status == 0) record.retire(failed);
    try {
        record.place(&err);
    } catch (const std::string& failure) {
        std::error_code ec;
        if (status == 0 && fs::is_regular_file(good, ec)) std::remove(good.c_str());
        return failure;
    }
    return std::string();
}
