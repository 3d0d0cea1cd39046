#include "test-support/grib_fixtures.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>

#include "test-support/data.hpp"
#include "test-support/grib_writer.hpp"

extern char** environ;

namespace test_support {

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// A fixture folder is made by its script once per build tree; its "complete"
// mark holds a stamp of the script's text, so a changed script makes the
// folder again instead of leaving tests to read the files of its old form.
std::string fixture_script_stamp(const std::filesystem::path& script) {
  std::ifstream in(script, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::to_string(std::hash<std::string>{}(text));
}

bool fixture_folder_current(const std::filesystem::path& out, const std::filesystem::path& script) {
  std::ifstream in(out / "complete");
  if (!in) return false;
  std::stringstream mark;
  mark << in.rdbuf();
  if (mark.str() == fixture_script_stamp(script)) return true;
  in.close();
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  return false;
}

void mark_fixture_folder(const std::filesystem::path& out, const std::filesystem::path& script) {
  std::ofstream(out / "complete", std::ios::trunc) << fixture_script_stamp(script);
}

}  // namespace

std::optional<std::filesystem::path> script_fixture_dir(const std::string& name, const std::string& script,
                                                        const std::vector<std::string>& args) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  const auto dir = generated_dir(name);
  const FixtureLock file_lock(dir / "lock");
  const auto out = dir / "out";
  const auto path = source_dir() / "test-support" / script;
  if (fixture_folder_current(out, path)) return out;
  // Debian's python3, which has numpy; the first on PATH may not.
  std::vector<std::string> argv = {path.extension() == ".py" ? "/usr/bin/python3" : "bash", path.string(),
                                   out.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  if (run_program(argv) != 0) return std::nullopt;
  mark_fixture_folder(out, path);
  return out;
}

const std::vector<std::string>& grib_fixture_packings() {
  static const std::vector<std::string> p = {
      "grid_simple", "grid_complex", "grid_complex_spatial_differencing",
      "grid_jpeg",   "grid_png",     "grid_ccsds"};
  return p;
}

std::vector<double> grib_test_field(bool with_gap) {
  constexpr int n = 1000;
  std::vector<double> v(std::size_t{n} * n);
  std::uint32_t seed = 12345;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
      double x =
          250.0 + 25.0 * std::sin(i * 0.013) * std::cos(j * 0.021) + 8.0 * std::sin((i + j) * 0.004) + noise;
      const double di = i - 400.0, dj = j - 600.0;
      if (with_gap && di * di + dj * dj < 150.0 * 150.0) x = std::nan("");
      v[static_cast<std::size_t>(j) * n + i] = x;
    }
  }
  return v;
}

std::vector<double> ccsds_forms_field() {
  std::vector<double> v;
  std::uint64_t seed = 2718281828;
  auto uniform = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  constexpr double top = 1000.0;
  // Long plateaus: zero blocks, and runs to the end of a segment.
  v.insert(v.end(), 5000, 400.0);
  // Zig-zags stepping by top / 2^m: at N bits a step of 2^(N-m) units,
  // so each width finds the small residuals of the second extension in some band.
  for (int m = 1; m <= 34; ++m) {
    const double step = std::ldexp(top, -m);
    double x = 500.0;
    for (int i = 0; i < 600; ++i) {
      x += (i / 20) % 2 ? -step : step;
      v.push_back(std::clamp(x, 0.0, top));
    }
  }
  // Noise of amplitude top / 2^m: split blocks of every low-bit count.
  for (int m = 0; m <= 30; ++m) {
    const double amplitude = std::ldexp(top, -m);
    for (int i = 0; i < 600; ++i) v.push_back(std::clamp(300.0 + amplitude * (uniform() - 0.5), 0.0, top));
  }
  // Jumps at and near both ends of the range: the predictor's folding rule.
  for (int i = 0; i < 3000; ++i) {
    const double near = std::ldexp(top, -static_cast<int>(uniform() * 20)) * uniform();
    switch (i % 4) {
      case 0:
        v.push_back(0.0);
        break;
      case 1:
        v.push_back(top);
        break;
      case 2:
        v.push_back(near);
        break;
      default:
        v.push_back(top - near);
        break;
    }
  }
  // Noise over the whole range: uncompressed blocks.
  while (v.size() < std::size_t{kCcsdsFormsNi} * kCcsdsFormsNj) v.push_back(top * uniform());
  v.resize(std::size_t{kCcsdsFormsNi} * kCcsdsFormsNj);
  return v;
}

std::vector<double> grib_echo_field() {
  std::vector<double> v(std::size_t{kEchoNi} * kEchoNj);
  for (std::uint32_t j = 0; j < kEchoNj; ++j) {
    for (std::uint32_t i = 0; i < kEchoNi; ++i) {
      double x = std::hypot(i - 60.0, j - 40.0) > 45 ? -999.0 : -99.0;
      const double e = std::hypot(i - 70.0, j - 30.0);
      if (e < 15) x = std::round(2 * (55 - 3 * e + 5 * std::sin(i * 0.7) * std::cos(j * 0.5))) / 2;
      v[std::size_t{j} * kEchoNi + i] = x;
    }
  }
  return v;
}

std::optional<std::filesystem::path> grib_fixture_dir() {
  static std::mutex mu;
  std::lock_guard lock(mu);
  const auto dir = generated_dir("grib");
  // Test processes run in parallel: one makes the fixtures, the others wait.
  const FixtureLock file_lock(dir / "lock");
  const auto script = source_dir() / "test-support" / "grib-fixtures.sh";
  if (fixture_folder_current(dir / "out", script)) return dir / "out";

  grib2::LatLonGrid g{.ni = 1000, .nj = 1000, .la1 = 60.0, .lo1 = 230.0, .di = 0.05, .dj = 0.04, .scan = 0};
  std::vector<std::string> args = {"bash", (source_dir() / "test-support" / "grib-fixtures.sh").string(),
                                   (dir / "out").string()};
  // Each written field is a base file of the script.
  auto write_base = [&](const char* name, const grib2::Octets& bytes) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    args.push_back(path.string());
  };
  for (bool gap : {false, true}) {
    write_base(gap ? "field1000_bitmap.grib2" : "field1000.grib2",
               grib2::simple_field(g, grib_test_field(gap), 16, 2));
  }
  const grib2::LatLonGrid forms{
      .ni = kCcsdsFormsNi, .nj = kCcsdsFormsNj, .la1 = 50.0, .lo1 = 0.0, .di = 0.1, .dj = 0.1, .scan = 0};
  write_base("ccsds_forms.grib2", grib2::simple_field(forms, ccsds_forms_field(), 32, 0));
  const grib2::LatLonGrid echo{
      .ni = kEchoNi, .nj = kEchoNj, .la1 = 42.0, .lo1 = 270.0, .di = 0.01, .dj = 0.01, .scan = 0};
  write_base("echo.grib2", grib2::simple_field(echo, grib_echo_field(), 16, 1));
  for (const char* shared :
       {"grib/regular_latlon_surface.grib2", "grib/reduced_latlon_surface.grib2", "grib/eta.grb",
        "grib/ngm.grb", "grib/no-radius-shapeOfEarth-7.grb2", "grib/flux.grb", "grib/dspr.temp.bin"}) {
    if (auto p = shared_data(shared)) args.push_back(p->string());
  }
  if (run_program({"grib_set", "-V"}) != 0) return std::nullopt;
  if (run_program(args) != 0) return std::nullopt;
  mark_fixture_folder(dir / "out", script);
  return dir / "out";
}

}  // namespace test_support
