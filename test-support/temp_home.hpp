#pragma once
// A temporary folder that stands in for the user's home: XDG_CONFIG_HOME,
// XDG_DATA_HOME and XDG_CACHE_HOME point into it while the object lives, and
// are restored (and the folder removed) afterwards.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The files beside `target` named after its atomic-write temporary stem
// ("settings.tmp", "settings.tmp.1f03a9c2"): what a write left behind.
std::vector<std::filesystem::path> atomic_temp_files(const std::filesystem::path& target);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path config_home() const { return root() / "config"; }
  std::filesystem::path data_home() const { return root() / "data"; }
  std::filesystem::path cache_home() const { return root() / "cache"; }
  std::filesystem::path state_home() const { return root() / "state"; }

 private:
  TempDir dir_;
  std::optional<std::string> saved_[4];
};

// Sets (or with nullptr unsets) an environment variable for the life of the
// object, restoring what it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace test_support
