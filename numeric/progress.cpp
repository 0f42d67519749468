/*
 * Draws and erases a one-line progress display and reports step times. begin and end change the
 * step under the lock, while advance updates an atomic count and tries the lock only when a redraw
 * is due. Drawing overwrites the line after a carriage return, so the meter remembers the length
 * it last drew.
 */
#include "numeric/progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

constexpr std::chrono::milliseconds redraw_every(200);

// "M:SS" or "H:MM:SS" of a non-negative number of seconds.
std::string clock_text(double seconds) {
    // Rounding to whole seconds comes before the split, so 59.6 becomes 60 and prints as 1:00, not
    // 0:60.
    long s = static_cast<long>(seconds + 0.5);
    const long h = s / 3600;
    s -= h * 3600;
    const long m = s / 60;
    s -= m * 60;
    char buf[64];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", h, m, s);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", m, s);
    return buf;
}

}  // namespace

progress_meter::progress_meter(std::ostream& os, bool draw, bool timing) : _os(os), _draw(draw), _timing(timing) {}

std::unique_ptr<progress_meter> progress_meter::on_stderr() {
    const char* timing = std::getenv("HV_TIMING");
    return std::make_unique<progress_meter>(std::cerr, isatty(STDERR_FILENO) == 1,
                                            timing != nullptr && std::strcmp(timing, "1") == 0);
}

std::string progress_meter::line(const std::string& name, long done, long total, double elapsed) {
    if (done > total) done = total;
    if (done < 0) done = 0;
    // The cast truncates, so 199 of 200 units still shows 99%.
    const long percent =
        total > 0 ? static_cast<long>(100.0 * static_cast<double>(done) / static_cast<double>(total)) : 0;
    std::string text = name + " " + std::to_string(percent) + "%";
    if (done > 0 && total > 0 && elapsed >= 0) {
        // Assumes the remaining units take the average time so far: 25 of 100 units in 10 s leave
        // 10 / 25 * 75 = 30 s.
        const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
        text += " " + clock_text(left) + " left";
    }
    return text;
}

void progress_meter::begin(const std::string& name, long total) {
    if (!active()) return;
    // end takes _lock itself and the mutex is not recursive, so it must run before the lock is
    // taken here.
    end();
    const std::lock_guard<std::mutex> hold(_lock);
    _name = name;
    _running = true;
    _start = clock::now();
    _total.store(total > 0 ? total : 0);
    _done.store(0);
    _next_draw.store((_start + redraw_every).time_since_epoch().count());
    if (_draw) draw_locked(_start);
}

void progress_meter::advance(long units) {
    if (!_draw) return;
    _done.fetch_add(units, std::memory_order_relaxed);
    const clock::time_point now = clock::now();
    const long long ticks = now.time_since_epoch().count();
    long long due = _next_draw.load(std::memory_order_relaxed);
    if (ticks < due) return;
    // One thread claims this redraw; the others go on with their work.
    if (!_next_draw.compare_exchange_strong(due, (now + redraw_every).time_since_epoch().count())) return;
    // Waiting would stall a worker behind begin or end, so a busy lock just skips this redraw.
    // _running is checked under the lock because the step may have ended meanwhile, and drawing
    // then would put back the erased line.
    const std::unique_lock<std::mutex> hold(_lock, std::try_to_lock);
    if (hold.owns_lock() && _running) draw_locked(now);
}

void progress_meter::draw_locked(clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - _start).count();
    std::string text = line(_name, _done.load(std::memory_order_relaxed), _total.load(), elapsed);
    const std::size_t length = text.size();
    // Blanks over the rest of a longer previous line.
    if (length < _drawn) text.append(_drawn - length, ' ');
    // The unpadded length is enough, since the rest of the line is now blank: after 20 characters,
    // a 15-character text gets 5 blanks and _drawn becomes 15.
    _drawn = length;
    _os << '\r' << text << std::flush;
}

void progress_meter::end() {
    if (!active()) return;
    const std::lock_guard<std::mutex> hold(_lock);
    if (!_running) return;
    _running = false;
    if (_draw && _drawn > 0) {
        _os << '\r' << std::string(_drawn, ' ') << '\r' << std::flush;
        _drawn = 0;
    }
    if (_timing) {
        const double seconds = std::chrono::duration<double>(clock::now() - _start).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", seconds);
        _os << "timing: " << _name << ": " << buf << " s\n" << std::flush;
    }
}

progress_step::progress_step(progress_meter* meter, const std::string& name, long total) : _meter(meter) {
    if (_meter != nullptr) _meter->begin(name, total);
}

progress_step::~progress_step() {
    if (_meter != nullptr) _meter->end();
}
