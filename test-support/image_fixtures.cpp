/*
 * Locates the generated picture folder and loads one reference picture from it, the raw pixels and
 * the text size coming from separate files.
 */
#include "test-support/image_fixtures.hpp"

#include <fstream>

#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"
#include "test-support/run_program.hpp"

namespace test_support {

std::optional<std::filesystem::path> image_fixture_dir() {
  return script_fixture_dir("images", "image-fixtures.sh");
}

ReferencePicture reference_picture(const std::filesystem::path& dir, const std::string& name) {
  ReferencePicture p;
  p.rgba = slurp(dir / (name + ".rgba"));
  std::ifstream size(dir / (name + ".size"));
  // Width comes first; without a readable file both stay 0.
  size >> p.width >> p.height;
  return p;
}

}  // namespace test_support
