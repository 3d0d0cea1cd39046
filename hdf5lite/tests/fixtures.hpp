#pragma once
// The h5py-written fixtures in the build tree and h5py's own reading of them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test-support/json_fixture.hpp"

namespace hdf5lite_test {

std::filesystem::path fixture_path(const std::string& name);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
// expected.json: what h5py reads from each file.
test_support::JsonLook expected();
// A float64 dump written by the fixtures script.
std::vector<double> read_f64(const std::string& name);

}  // namespace hdf5lite_test
