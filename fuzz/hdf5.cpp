// The HDF5 reader over a whole file tree.
#include <string>
#include <vector>

#include "fuzz/entries.hpp"
#include "hdf5lite/header.hpp"
#include "hdf5lite/read.hpp"

namespace gustline::fuzz {

namespace {

// A file's tree can name far more objects than a short input should cost.
constexpr int kMaxObjects = 64;
constexpr int kMaxDepth = 6;

struct Walk {
  const hdf5lite::Hdf5File& file;
  int objects = 0;
  bool failed = false;

  void visit(const std::string& path, int depth) {
    if (++objects > kMaxObjects) return;
    if (!hdf5lite::read_hdf5_attributes(file, path)) failed = true;
    if (hdf5lite::read_dataset_info(file, path)) {
      if (!hdf5lite::read_hdf5_dataset_data(file, path)) failed = true;
      return;
    }
    if (depth >= kMaxDepth) return;
    const auto members = hdf5lite::list_group_members(file, path);
    if (!members) {
      failed = true;
      return;
    }
    for (const auto& name : *members) visit(path == "/" ? "/" + name : path + "/" + name, depth + 1);
  }
};

}  // namespace

int fuzz_hdf5(const std::uint8_t* data, std::size_t size) {
  auto file = hdf5lite::open_hdf5_file(std::vector<std::uint8_t>(data, data + size));
  if (!file) return kRejected;
  Walk walk{*file};
  walk.visit("/", 0);
  return walk.failed ? kRejected : kDecoded;
}

}  // namespace gustline::fuzz
