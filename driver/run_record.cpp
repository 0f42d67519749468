/*
 * Turns a run's facts into a text record of tab-separated lines, each opened by a keyword, and
 * parses such a text back into the same structure. The writer and the reader agree only through
 * the title line, the keywords and the field order, so a change to one needs the same change in
 * the other. Files enter the record as a size and a SHA-256 digest computed in chunks, and the
 * stage clock supplies named durations measured on one running stage at a time.
 */
#include "driver/run_record.h"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

const char* const title = "harrowvine-seed run record";

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// The fields of a line split at tabs; the last field takes the rest.
std::vector<std::string> fields(const std::string& line, std::size_t count) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Splitting stops one field short of `count`, so tabs in the last field survive:
    // "setting\ta\tb\tc" with count 3 gives "setting", "a" and "b\tc". A line with too few tabs
    // gives fewer fields, which callers detect by the size.
    while (out.size() + 1 < count) {
        const std::size_t tab = line.find('\t', from);
        if (tab == std::string::npos) break;
        out.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
    out.push_back(line.substr(from));
    return out;
}

struct digest_deleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Feeds `read` chunks into a SHA-256 and returns the hex digest.
template <typename Read>
std::string sha256_of(Read read) {
    // The owner frees the context on every way out, including an exception thrown from `read`.
    std::unique_ptr<EVP_MD_CTX, digest_deleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw "SHA-256 is not available!";
    // Control is handed to the caller's `read`, which calls the given function once per chunk; the
    // digest depends on the bytes and their order, not on how they are cut.
    read([&](const char* bytes, std::size_t n) { EVP_DigestUpdate(ctx.get(), bytes, n); });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x3f becomes "3f".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace

// The first entry with the role wins. The pointer goes into `files`, so it must not be kept across
// a change of that vector.
const file_fact* run_record::file(const std::string& role) const {
    for (const file_fact& f : files)
        if (f.role == role) return &f;
    return nullptr;
}

std::string run_record_name(const std::string& result_name) { return result_name + ".run.txt"; }

std::string failed_run_record_name(const std::string& result_name) { return result_name + ".failed.run.txt"; }

std::string sha256_hex(const std::string& text) {
    return sha256_of([&](auto feed) { feed(text.data(), text.size()); });
}

file_fact describe_file(const std::string& role, const std::string& name) {
    file_fact fact;
    fact.role = role;
    fact.name = name;
    std::ifstream in(name, std::ios::binary);
    // A file that cannot be opened is no error here: the fact keeps its role and name, with size
    // and digest left at their defaults.
    if (!in) return fact;
    long long size = 0;
    std::string digest = sha256_of([&](auto feed) {
        char buffer[1 << 16];
        // The last, short read fails but still delivers bytes, hence the gcount test: 70000 bytes
        // arrive as 65536 and then 4464. Without it the tail would be missing from both size and
        // digest.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            feed(buffer, static_cast<std::size_t>(in.gcount()));
            size += in.gcount();
        }
    });
    // After a read error the digest covers only part of the file, so neither it nor the size is
    // stored.
    if (in.bad()) return fact;
    fact.size = size;
    fact.sha256 = std::move(digest);
    return fact;
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

void write_run_record(std::ostream& os, const run_record& r) {
    os << title << '\n';
    os << "version\t" << r.version << '\n';
    os << "started\t" << r.started << '\n';
    os << "folder\t" << r.folder << '\n';
    // The name goes last because only the last field may contain tabs when read back.
    for (const file_fact& f : r.files)
        os << "file\t" << f.role << '\t' << f.size << '\t' << f.sha256 << '\t' << f.name << '\n';
    if (!r.settings_file.empty())
        os << (r.settings_written ? "settings_file_written\t" : "settings_file\t") << r.settings_file << '\n';
    for (const auto& s : r.settings) os << "setting\t" << s.first << '\t' << s.second << '\n';
    os << "data_traits\t" << r.data_traits << '\n';
    for (const trait_entry& t : r.traits) os << "trait\t" << t.number << '\t' << t.name << '\n';
    for (const trait_entry& t : r.left_out)
        os << "left_out\t" << t.number << '\t' << t.name << '\t' << t.reason << '\n';
    for (const std::string& p : r.pieces) os << "piece\t" << p << '\n';
    os << "threads\t" << r.threads << '\n';
    for (const auto& s : r.stages) os << "stage\t" << seconds_text(s.second) << '\t' << s.first << '\n';
    os << "wall_seconds\t" << seconds_text(r.wall_seconds) << '\n';
    os << "exit_status\t" << r.exit_status << '\n';
    if (!r.message.empty()) os << "message\t" << r.message << '\n';
}

run_record read_run_record(std::istream& in, const std::string& name) {
    std::string line;
    if (!std::getline(in, line) || line != title) throw name + ": not a run record";
    run_record r;
    int number = 1;
    auto bad = [&] { return name + ": bad line " + std::to_string(number) + " of the run record"; };
    auto to_int = [&](const std::string& text) {
        std::size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(text, &used);
        } catch (const std::exception&) {
            throw bad();
        }
        // stoll stops at the first character that is no digit: "12x" uses 2 of 3 characters and is
        // refused here.
        if (used != text.size()) throw bad();
        return v;
    };
    while (std::getline(in, line)) {
        ++number;
        // In a line without a tab, find gives npos and the whole line is the keyword.
        const std::string kind = line.substr(0, line.find('\t'));
        if (kind == "version") {
            r.version = fields(line, 2).back();
        } else if (kind == "started") {
            r.started = fields(line, 2).back();
        } else if (kind == "folder") {
            r.folder = fields(line, 2).back();
        } else if (kind == "file") {
            const auto f = fields(line, 5);
            if (f.size() != 5) throw bad();
            // The fields are reordered here: the line holds role, size, digest, name, the
            // structure role, name, size, digest.
            r.files.push_back({f[1], f[4], to_int(f[2]), f[3]});
        } else if (kind == "settings_file" || kind == "settings_file_written") {
            r.settings_file = fields(line, 2).back();
            r.settings_written = kind == "settings_file_written";
        } else if (kind == "setting") {
            const auto f = fields(line, 3);
            if (f.size() != 3) throw bad();
            r.settings.emplace_back(f[1], f[2]);
        } else if (kind == "data_traits") {
            r.data_traits = static_cast<int>(to_int(fields(line, 2).back()));
        } else if (kind == "trait") {
            const auto f = fields(line, 3);
            if (f.size() != 3) throw bad();
            r.traits.push_back({static_cast<int>(to_int(f[1])), f[2], ""});
        } else if (kind == "left_out") {
            const auto f = fields(line, 4);
            if (f.size() != 4) throw bad();
            r.left_out.push_back({static_cast<int>(to_int(f[1])), f[2], f[3]});
        } else if (kind == "piece") {
            r.pieces.push_back(fields(line, 2).back());
        } else if (kind == "threads") {
            r.threads = static_cast<int>(to_int(fields(line, 2).back()));
        } else if (kind == "exit_status") {
            r.exit_status = static_cast<int>(to_int(fields(line, 2).back()));
        } else if (kind == "message") {
            r.message = fields(line, 2).back();
        }
        // stage and wall_seconds are for people; other kinds are skipped.
    }
    return r;
}

stage_clock::stage_clock() : _start(clock::now()), _stage_start(_start) {}

// A stage still running is closed first, so stages never overlap; a name begun twice gives two
// entries.
void stage_clock::begin(const std::string& name) {
    end();
    _name = name;
    _stage_start = clock::now();
    _running = true;
}

// Calling this with no stage running changes nothing. A stage enters the list only here, so the
// last one must be ended before the list is complete.
void stage_clock::end() {
    if (!_running) return;
    _stages.emplace_back(_name, std::chrono::duration<double>(clock::now() - _stage_start).count());
    _running = false;
}

// Counts from construction, so time between stages is included and the total can exceed the sum of
// the stages.
double stage_clock::elapsed() const { return std::chrono::duration<double>(clock::now() - _start).count(); }
