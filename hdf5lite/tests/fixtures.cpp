/*
 * Finds the generated fixtures and loads them as raw bytes, parsed JSON or doubles; unreadable
 * files and a missing expected.json throw.
 */
#include "hdf5lite/tests/fixtures.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "test-support/data.hpp"

namespace hdf5lite_test {

std::filesystem::path fixture_path(const std::string& name) {
  return test_support::generated_dir("hdf5lite") / name;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

test_support::JsonLook expected() {
  // Parsed on the first call and then shared, so the returned look refers to a value that lives
  // on. If the lambda throws, the next call tries again.
  static const base::json::Value j = [] {
    const auto path = fixture_path("expected.json");
    if (!std::filesystem::exists(path))
      throw std::runtime_error("expected.json missing: build the hdf5lite_fixtures target");
    return test_support::read_json_fixture(path);
  }();
  return test_support::JsonLook(j);
}

std::vector<double> read_f64(const std::string& name) {
  const auto bytes = read_bytes(fixture_path(name));
  // Bytes after the last whole double are dropped.
  std::vector<double> v(bytes.size() / 8);
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
  return v;
}

}  // namespace hdf5lite_test
