#include "mapping/result_writer.h"

#include <signal.h>

#include <cstdio>
#include <fstream>

#include "mapping/mcim.h"

namespace {

std::string write_failure(const std::string& name)
{
    return "Can not write the result file \"" + name + "\"!";
}

std::string create_failure(const std::string& name)
{
    return "Can not create the result file \"" + name + "\"!";
}

enum class write_status { done, not_created, not_written };

std::string temporary_name(const std::string& name)
{
    return name + ".partial";
}

// Writes `temp` with `fill` and reports whether the file could be created and
// the stream stayed good through writing and closing (a full disk shows at the
// final flush).
template <typename Fill>
write_status write_checked(const std::string& temp, Fill fill)
{
    std::ofstream os(temp, std::ios::out | std::ios::trunc);
    if (!os) return write_status::not_created;
    fill(os);
    os.close();
    return os.fail() ? write_status::not_written : write_status::done;
}

std::string failure(write_status status, const std::string& name)
{
    return status == write_status::not_created ? create_failure(name) : write_failure(name);
}

}  // namespace

std::string heritability_file_name(const std::string& result_name)
{
    return result_name + ".h2.txt";
}

namespace {

// Holds back the interrupting signals while the files are written and renamed,
// so that an interruption leaves either both complete files or no file at all.
class interrupt_guard {
public:
    interrupt_guard()
    {
        sigemptyset(&held_);
        sigaddset(&held_, SIGINT);
        sigaddset(&held_, SIGTERM);
        sigaddset(&held_, SIGHUP);
        sigprocmask(SIG_BLOCK, &held_, &saved_);
    }
    ~interrupt_guard() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    interrupt_guard(const interrupt_guard&) = delete;
    interrupt_guard& operator=(const interrupt_guard&) = delete;

    // True when one of the held signals arrived meanwhile; it is delivered,
    // and normally ends the process, when the guard is released.
    bool interrupted() const
    {
        sigset_t pending;
        sigemptyset(&pending);
        if (sigpending(&pending) != 0) return false;
        return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
               sigismember(&pending, SIGHUP) == 1;
    }

private:
    sigset_t held_;
    sigset_t saved_;
};

}  // namespace

void write_results(const MCIM& mapping, const std::string& result_name, int decimals, int width,
                   bool show_plot, bool show_selection)
{
    const interrupt_guard guard;
    const std::string h2_name = heritability_file_name(result_name);
    const std::string result_temp = temporary_name(result_name);
    const std::string h2_temp = temporary_name(h2_name);

    const write_status result_status = write_checked(result_temp, [&](std::ostream& os) {
        mapping.output(os, decimals, width, show_selection, show_plot);
    });
    if (result_status != write_status::done) {
        std::remove(result_temp.c_str());
        throw failure(result_status, result_name);
    }
    const write_status h2_status =
        write_checked(h2_temp, [&](std::ostream& os) { mapping.output_heritability(os); });
    if (h2_status != write_status::done) {
        std::remove(result_temp.c_str());
        std::remove(h2_temp.c_str());
        throw failure(h2_status, h2_name);
    }
    if (guard.interrupted()) {
        // Interrupted while writing: leave nothing behind; the held signal
        // ends the run when the guard is released.
        std::remove(result_temp.c_str());
        std::remove(h2_temp.c_str());
        throw write_failure(result_name);
    }
    if (std::rename(result_temp.c_str(), result_name.c_str()) != 0) {
        std::remove(result_temp.c_str());
        std::remove(h2_temp.c_str());
        throw write_failure(result_name);
    }
    if (std::rename(h2_temp.c_str(), h2_name.c_str()) != 0) {
        std::remove(h2_temp.c_str());
        throw write_failure(h2_name);
    }
}
