// One decode of a Level II volume in a fresh process, for the cold-start
// benchmark: prints the decode's wall time in nanoseconds and the minor page
// faults it took, on one line.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "radar-archive/volume/decode.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: level2_decode_once VOLUME\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const radar_archive::Bytes bytes(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  const auto scan = radar_archive::decode_archive_volume(bytes);
  const auto end = std::chrono::steady_clock::now();
  getrusage(RUSAGE_SELF, &after);
  if (!scan) return 1;
  std::printf("%lld %ld\n", static_cast<long long>(std::chrono::nanoseconds(end - start).count()),
              after.ru_minflt - before.ru_minflt);
  return 0;
}
