#pragma once
// GRIB2 fields in every packing, generated into the build tree: two
// 1000 x 1000 fields written by the test writer (one with a bit map) and the
// shared latitude-longitude samples, each repacked by the reference tools.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Runs a program with an argument vector (no shell) and gives its exit code,
// or -1 when it cannot be started.
int run_program(const std::vector<std::string>& argv);

// The folder `out` under the generated fixture folder `name`, made once by
// `bash test-support/SCRIPT OUT ARGS...` (/usr/bin/python3 for a ".py"
// script; the script makes OUT/complete last); test processes running side by side wait for the one that
// makes it. Nothing when the script fails.
std::optional<std::filesystem::path> script_fixture_dir(const std::string& name, const std::string& script,
                                                        const std::vector<std::string>& args = {});

// The folder of generated GRIB fixtures, made on first use; nothing when the
// reference tools are not installed or fail.
std::optional<std::filesystem::path> grib_fixture_dir();

// The packings the fixtures come in, as the tools name them.
const std::vector<std::string>& grib_fixture_packings();

// The 1000 x 1000 test field in scanning order (NaN where the bit-mapped
// version has no value when `with_gap`).
std::vector<double> grib_test_field(bool with_gap);

// A field of 250 x 200 points made to bring out every block form of CCSDS
// packing at every width: plateaus, slow zig-zags, noise of every amplitude,
// jumps to both ends of the range, and noise over the whole range. The
// fixtures hold it packed at widths 1 to 32 under several coding parameters
// (grib-fixtures.sh).
inline constexpr unsigned kCcsdsFormsNi = 250, kCcsdsFormsNj = 200;
std::vector<double> ccsds_forms_field();

// A radar echo of 120 x 80 points in dBZ to half a decibel, -99 where there
// is none and -999 beyond the radar's range, written with one decimal digit;
// the tools' CCSDS repacks of it at a new width in the same call are streams
// that neither decoder reads (grib-fixtures.sh).
inline constexpr std::uint32_t kEchoNi = 120, kEchoNj = 80;
std::vector<double> grib_echo_field();

}  // namespace test_support
