// The same target without libFuzzer, for the ordinary build: each file named,
// and each file of each folder named, goes once through the entry FUZZ_ENTRY
// names. A target that builds here links with the library its fuzzer links
// with; the seeds running through it show it runs.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/entries.hpp"

namespace {

int run_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  (void)gustline::fuzz::FUZZ_ENTRY(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::error_code ec;
    if (!std::filesystem::is_directory(arg, ec)) {
      if (std::filesystem::is_regular_file(arg, ec)) runs += run_file(arg);
      continue;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(arg, ec))
      if (e.is_regular_file() && e.path().filename() != "README") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) runs += run_file(f);
  }
  // No input at all still runs the entry once, on nothing.
  if (runs == 0) (void)gustline::fuzz::FUZZ_ENTRY(nullptr, 0);
  std::printf("%d input(s) run\n", runs);
  return 0;
}
