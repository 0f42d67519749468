// Data sets staged for a run of the program: a folder with map.txt, data.txt
// and harrowvine.conf, from the committed examples (examples/NAME/) or from
// any map and data file.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/scratch.h"

namespace hv_test {

// The folder of the committed example `example`.
inline fs::path example_dir(const std::string& example) { return fs::path(HV_TEST_SOURCE_DIR) / "examples" / example; }

// The settings file of the committed example `example`.
inline std::string example_settings(const std::string& example) {
    return read_file(example_dir(example) / "harrowvine.conf");
}

// `dir` (created when missing) with `map` as map.txt, `data` as data.txt (in
// place of what was there) and `settings` as harrowvine.conf; returns `dir`.
inline fs::path stage(const fs::path& dir, const fs::path& map, const fs::path& data, const std::string& settings) {
    fs::create_directories(dir);
    fs::copy_file(map, dir / "map.txt", fs::copy_options::overwrite_existing);
    fs::copy_file(data, dir / "data.txt", fs::copy_options::overwrite_existing);
    write_file(dir / "harrowvine.conf", settings);
    return dir;
}

// The map and data files of the committed example `example` in `dir`, with
// `settings` as its settings file (example_settings(example) for the
// example's own); returns `dir`.
inline fs::path stage_example(const fs::path& dir, const std::string& example, const std::string& settings) {
    return stage(dir, example_dir(example) / "map.txt", example_dir(example) / "data.txt", settings);
}

}  // namespace hv_test
