// Helpers of the plot tests: fixture files, scratch folders, running a
// program, and reading attributes back out of an SVG text.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace plot_test {

namespace fs = std::filesystem;

inline std::string fixture(const std::string& name) { return std::string(PLOT_DATA_DIR) + "/" + name; }

inline std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// A fresh, empty folder under the build tree for one test.
inline std::string scratch(const std::string& name)
{
    const fs::path dir = fs::path(PLOT_WORK_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

struct run_result {
    int status = -1;  // exit status 0..255
    std::string out, err;
};

// Runs `command` through the shell in folder `dir`, with standard input from
// `input` (a file holding it), and captures both output streams.
inline run_result run(const std::string& dir, const std::string& command, const std::string& input = "")
{
    write_file(dir + "/.stdin", input);
    const std::string full = "cd '" + dir + "' && " + command + " <.stdin >.stdout 2>.stderr";
    const int raw = std::system(full.c_str());
    run_result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir + "/.stdout");
    r.err = read_file(dir + "/.stderr");
    return r;
}

inline bool have_program(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The attributes (name="value") of one start tag's text after its name.
inline std::map<std::string, std::string> attributes_of(const std::string& body)
{
    std::map<std::string, std::string> a;
    std::size_t i = 0;
    while (true) {
        const std::size_t eq = body.find("=\"", i);
        if (eq == std::string::npos) break;
        std::size_t start = body.rfind(' ', eq);
        start = start == std::string::npos ? 0 : start + 1;
        const std::size_t end = body.find('"', eq + 2);
        if (end == std::string::npos) break;
        a[body.substr(start, eq - start)] = body.substr(eq + 2, end - eq - 2);
        i = end + 1;
    }
    return a;
}

// The attributes of every element <tag ...> of `svg` whose class attribute
// is `cls`, in document order. (Attribute values hold no '>' in our files.)
inline std::vector<std::map<std::string, std::string>> elements(const std::string& svg, const std::string& tag,
                                                                const std::string& cls)
{
    std::vector<std::map<std::string, std::string>> out;
    const std::string open = "<" + tag + " ";
    for (std::size_t p = svg.find(open); p != std::string::npos; p = svg.find(open, p + 1)) {
        const std::size_t end = svg.find('>', p);
        if (end == std::string::npos) break;
        std::map<std::string, std::string> a = attributes_of(svg.substr(p + open.size(), end - p - open.size()));
        if (a["class"] == cls) out.push_back(a);
    }
    return out;
}

inline double num(const std::map<std::string, std::string>& a, const std::string& key)
{
    const auto it = a.find(key);
    return it == a.end() ? -1e300 : std::strtod(it->second.c_str(), nullptr);
}

}  // namespace plot_test
