// Progress of the long steps of an analysis on one line of a terminal, and
// optionally the wall time of each step.
//
// A step is begun with its name and its amount of work (units of any kind:
// intervals, pairs, sweeps), advanced as units are done, and ended. While a
// step runs, the meter redraws "\r<name> NN% <time left> left" at most every
// 0.2 s (the first drawing, "\r<name> 0%", right at the start) and clears the
// line when the step ends. advance may be called from several threads at
// once: the count is atomic and one thread at a time draws. With timing on,
// the end of a step also writes "timing: <name>: S.SSS s" on a line of its
// own.
//
// A meter with neither drawing nor timing does nothing at all; so does every
// call through a null meter pointer (see progress_step). The analysis code
// holds a pointer to a meter that the program creates; nothing here is
// global.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

class progress_meter {
public:
    // Draws on `os` when `draw`; writes the step times on `os` when `timing`.
    progress_meter(std::ostream& os, bool draw, bool timing);
    progress_meter(const progress_meter&) = delete;
    progress_meter& operator=(const progress_meter&) = delete;

    // The program's meter: on standard error, drawing only when standard
    // error is a terminal, timing when the environment variable HV_TIMING is
    // "1".
    static std::unique_ptr<progress_meter> on_stderr();

    // Starts a step of `total` units (a step still running is ended first).
    void begin(const std::string& name, long total);
    // Counts `units` more units as done; thread-safe.
    void advance(long units = 1);
    // Ends the running step (nothing when none runs).
    void end();

    bool active() const { return _draw || _timing; }
    // Units done in the running step (counted only while drawing).
    long done() const { return _done.load(); }

    // The line drawn for a step `name` with `done` of `total` units after
    // `elapsed` seconds (without the leading "\r" and the padding): "name NN%"
    // and, once some work is done, " M:SS left" (H:MM:SS from an hour on).
    static std::string line(const std::string& name, long done, long total, double elapsed);

private:
    using clock = std::chrono::steady_clock;
    // Draws the current state; the caller holds _lock.
    void draw_locked(clock::time_point now);

    std::ostream& _os;
    const bool _draw;
    const bool _timing;

    std::mutex _lock;  // drawing and the step's name and start
    std::string _name;
    bool _running = false;
    clock::time_point _start;
    std::atomic<long> _total{0};
    std::atomic<long> _done{0};
    std::atomic<long long> _next_draw{0};  // clock ticks of the next redraw
    std::size_t _drawn = 0;                // length of the line on the terminal
};

// A step that ends when the scope ends (also when a message is thrown).
// Every operation is a no-op for a null meter.
class progress_step {
public:
    progress_step(progress_meter* meter, const std::string& name, long total);
    ~progress_step();
    progress_step(const progress_step&) = delete;
    progress_step& operator=(const progress_step&) = delete;

    void advance(long units = 1) {
        if (_meter != nullptr) _meter->advance(units);
    }

private:
    progress_meter* _meter;
};
