/*
 * Points the process's four XDG variables at a fresh folder and puts the old values back
 * afterwards. The variables are process-wide, so nested homes must end in reverse order of their
 * creation.
 */
#include "test-support/temp_home.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>

#include "base/fs.hpp"

namespace test_support {
namespace {
constexpr const char* kVars[4] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
}

std::vector<std::filesystem::path> atomic_temp_files(const std::filesystem::path& target) {
  const std::string stem = base::atomic_temp_path(target).filename().string();
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // A folder that cannot be read gives an empty list, the same as one without leftovers.
  for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().starts_with(stem)) out.push_back(it->path());
  }
  return out;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "gustline-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl then holds the real name.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome() {
  // Same order as kVars; saved_ shares the index.
  const std::filesystem::path dirs[4] = {config_home(), data_home(), cache_home(), state_home()};
  for (int i = 0; i < 4; ++i) {
    if (const char* v = std::getenv(kVars[i])) saved_[i] = v;
    std::filesystem::create_directories(dirs[i]);
    ::setenv(kVars[i], dirs[i].c_str(), 1);
  }
}

TempHome::~TempHome() {
  // dir_ is destroyed after this body, so the variables stop naming the folder before it is
  // removed.
  for (int i = 0; i < 4; ++i) {
    // No saved value means the variable was unset, which differs from set but empty.
    if (saved_[i])
      ::setenv(kVars[i], saved_[i]->c_str(), 1);
    else
      ::unsetenv(kVars[i]);
  }
}

}  // namespace test_support
