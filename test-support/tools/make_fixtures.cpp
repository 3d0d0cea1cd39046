// Makes generated fixture sets once, before the tests that read them: CTest
// runs it as the setup step of each set (test-support/CMakeLists.txt), so the
// first test to need a set no longer spends its own time, and timeout, making
// it. A test run alone still makes what is missing through the same functions.
//
//   gustline_make_fixtures SET...   (grib, models, soundings, camera)
//
// Exit 0 when every set is there, 77 (a skip for CTest) when one could not be
// made: its tests then skip, or fail under CI, with their own reason.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "test-support/grib_fixtures.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/video_fixtures.hpp"

namespace {

std::optional<std::filesystem::path> make_fixture_set(std::string_view name, bool& known) {
  known = true;
  if (name == "grib") return test_support::grib_fixture_dir();
  if (name == "models") return test_support::model_fixture_dir();
  if (name == "soundings") return test_support::sounding_fixture_dir();
  if (name == "camera") return test_support::camera_fixture_dir();
  known = false;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    bool known = false;
    const auto dir = make_fixture_set(argv[i], known);
    if (!known) {
      std::fprintf(stderr, "unknown fixture set '%s'\n", argv[i]);
      return 2;
    }
    if (dir) {
      std::printf("%s fixtures in %s\n", argv[i], dir->c_str());
    } else {
      std::printf("%s fixtures could not be made (shared data or tools missing)\n", argv[i]);
      status = 77;
    }
  }
  return status;
}
