#include "base/fs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "test-support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;

TEST(AtomicWrite, TemporaryPathReplacesTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/x/settings.json", "/x/settings.tmp"}, {"/x/sync-state.json", "/x/sync-state.tmp"},
      {"/x/report", "/x/report.tmp"},          {"/x/archive.tar.gz", "/x/archive.tar.tmp"},
      {"/x/.hidden", "/x/.hidden.tmp"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(base::atomic_temp_path(in), fs::path(out)) << in;
}

TEST(AtomicWrite, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
  test_support::TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  ASSERT_TRUE(base::write_file_atomic(target, std::string(100000, 'a')));
  ASSERT_TRUE(base::write_file_atomic(target, std::string_view("{}")));
  EXPECT_EQ(base::read_build_tree_file(target).value(), "{}");
  EXPECT_FALSE(fs::exists(dir.path() / "settings.tmp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, FileWithoutExtensionAndEmptyContent) {
  test_support::TempDir dir;
  const fs::path target = dir.path() / "report";
  ASSERT_TRUE(base::write_file_atomic(target, std::string_view("")));
  EXPECT_EQ(base::read_build_tree_file(target).value(), "");
  EXPECT_FALSE(fs::exists(dir.path() / "report.tmp"));
}

TEST(AtomicWrite, FailedMoveLeavesTargetUnchangedAndTakesItsTemporaryFileAway) {
  test_support::TempDir dir;
  // A folder in the target's place: the temporary file is written, the rename fails.
  const fs::path target = dir.path() / "settings.json";
  fs::create_directory(target);
  fs::path marker = target / "keep";
  ASSERT_TRUE(base::write_file_atomic(marker, std::string_view("x")));
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto r = base::write_file_atomic(target, std::string_view("new"));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("settings.json"), std::string::npos) << r.error();
  }
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(base::read_build_tree_file(marker).value(), "x");
  // Repeated failures do not pile up temporary files of their own.
  EXPECT_TRUE(test_support::atomic_temp_files(target).empty());
}

TEST(AtomicWrite, EachWriteUsesATemporaryNameOfItsOwnAndLeavesStaleOnesAlone) {
  test_support::TempDir dir;
  const fs::path target = dir.path() / "tile.png";
  // A file under the bare stem (an older writer's) is neither reused nor truncated.
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "keep.txt", std::string_view("x")));
  fs::copy_file(dir.path() / "keep.txt", dir.path() / "tile.tmp");
  ASSERT_TRUE(base::write_file_atomic(target, std::string_view("body")));
  EXPECT_EQ(base::read_build_tree_file(target).value(), "body");
  EXPECT_EQ(base::read_build_tree_file(dir.path() / "tile.tmp").value(), "x");
  EXPECT_EQ(test_support::atomic_temp_files(target), std::vector<fs::path>{dir.path() / "tile.tmp"});
}

TEST(AtomicWrite, ConcurrentWritersOfOneFileEachLeaveAWholeFile) {
  test_support::TempDir dir;
  const fs::path target = dir.path() / "volume";
  // Bodies of different lengths, each byte telling its writer: a reader
  // must only ever see one writer's body whole.
  constexpr int kWriters = 8;
  constexpr int kRounds = 20;
  auto body = [](int w) { return std::string(std::size_t{200000} + std::size_t(w) * 7919, char('a' + w)); };
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0}, failed{0};
  std::thread reader([&] {
    while (!stop.load()) {
      auto got = base::read_build_tree_file(target);
      if (!got || got->empty()) continue;
      const int w = (*got)[0] - 'a';
      if (w < 0 || w >= kWriters || *got != body(w)) ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const std::string mine = body(w);
      for (int i = 0; i < kRounds; ++i)
        if (!base::write_file_atomic(target, mine)) ++failed;
    });
  }
  for (auto& t : writers) t.join();
  stop = true;
  reader.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  const std::string last = base::read_build_tree_file(target).value();
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last, body(last[0] - 'a'));
  EXPECT_TRUE(test_support::atomic_temp_files(target).empty());
}

TEST(AtomicWrite, MissingFolderIsAnErrorNamingTheFile) {
  test_support::TempDir dir;
  auto r = base::write_file_atomic(dir.path() / "no" / "such" / "x.json", std::string_view("{}"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("x.tmp"), std::string::npos) << r.error();
  auto missing = base::read_build_tree_file(dir.path() / "absent.json");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("absent.json"), std::string::npos);
}

TEST(ReadFile, WholeBinaryFilesAndFilesWithoutALength) {
  test_support::TempDir dir;
  std::string bytes(200'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "volume.bin", std::string_view(bytes)));
  const auto as_bytes = base::read_regular_file_bytes(dir.path() / "volume.bin", bytes.size());
  ASSERT_TRUE(as_bytes) << as_bytes.error();
  EXPECT_TRUE(std::equal(as_bytes->begin(), as_bytes->end(), bytes.begin(), bytes.end(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
  EXPECT_EQ(base::read_build_tree_file(dir.path() / "volume.bin").value(), bytes);
  // A file whose stated length is 0 is read to its end all the same.
  const auto status = base::read_build_tree_file("/proc/self/status");
  ASSERT_TRUE(status) << status.error();
  EXPECT_NE(status->find("Name:"), std::string::npos);
  // A folder is no file to read, not an empty one.
  const auto folder = base::read_build_tree_file(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error().find("cannot read"), std::string::npos) << folder.error();
  EXPECT_EQ(base::read_regular_file_bytes(dir.path() / "volume.bin", bytes.size() - 1).error(),
            (dir.path() / "volume.bin").string() + " is larger than 199999 bytes");
}

// What a user may leave where a file is expected: only regular files up to
// the cap are read, and nothing makes the reader wait or read without end.
TEST(ReadRegularFile, OnlyRegularFilesUpToTheCap) {
  test_support::TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  ASSERT_TRUE(base::write_file_atomic(file, std::string_view("0123456789")));
  EXPECT_EQ(base::read_regular_file(file, 10).value(), "0123456789");
  EXPECT_EQ(base::read_regular_file(file, 9).error(), file.string() + " is larger than 9 bytes");
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "empty", std::string_view()));
  EXPECT_EQ(base::read_regular_file(dir.path() / "empty", 0).value(), "");
  // A file that states no length (or grows) is cut off one byte past the cap.
  EXPECT_EQ(base::read_regular_file("/proc/self/status", 10).error(),
            "/proc/self/status is larger than 10 bytes");
  EXPECT_NE(base::read_regular_file("/proc/self/status", 1 << 20).value().find("Name:"), std::string::npos);
  // A link to a regular file is followed.
  fs::create_symlink(file, dir.path() / "link");
  EXPECT_EQ(base::read_regular_file(dir.path() / "link", 100).value(), "0123456789");

  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  const std::pair<fs::path, std::string> refused[] = {
      {pipe, pipe.string() + " is not a regular file"},  // no writer: a plain open would wait for ever
      {"/dev/zero", "/dev/zero is not a regular file"},
      {dir.path() / "zero", (dir.path() / "zero").string() + " is not a regular file"},
      {dir.path(), dir.path().string() + " is not a regular file"},
  };
  for (const auto& [path, error] : refused) {
    const auto r = base::read_regular_file(path, 1 << 20);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error(), error);
  }
  const auto missing = base::read_regular_file(dir.path() / "none", 100);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("cannot open"), std::string::npos) << missing.error();
}

// A write killed before its rename leaves its temporary file: the next start
// removes those of the target that are old enough to belong to no running
// write, and nothing else.
TEST(AtomicWrite, StaleTemporariesOfATargetAreRemoved) {
  test_support::TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  ASSERT_TRUE(base::write_file_atomic(target, std::string_view("{}")));
  const auto make = [&](const std::string& name, std::chrono::minutes age) {
    const fs::path p = dir.path() / name;
    std::ofstream(p) << "half a settings file";
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
    return p;
  };
  using std::chrono::minutes;
  const fs::path stale[] = {make("settings.tmp.1f03a9c2", minutes(5)),
                            make("settings.tmp.00000000", minutes(90))};
  const fs::path kept[] = {
      make("settings.tmp.4b2e90aa", minutes(0)),    // a write may still be going on
      make("settings.tmp", minutes(90)),            // not a name our writes use
      make("settings.tmp.1F03A9C2", minutes(90)),   // upper-case digits: not ours
      make("settings.tmp.1f03a9c", minutes(90)),    // seven digits
      make("settings.tmp.1f03a9c2x", minutes(90)),  // something after them
      make("other.tmp.1f03a9c2", minutes(90)),      // another target's
  };
  fs::create_directory(dir.path() / "settings.tmp.abcdef01");
  fs::create_symlink(target, dir.path() / "settings.tmp.abcdef02");
  EXPECT_EQ(base::remove_stale_atomic_temps(target, std::chrono::minutes(1)), 2u);
  for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_directory(dir.path() / "settings.tmp.abcdef01"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "settings.tmp.abcdef02"));
  EXPECT_EQ(base::read_build_tree_file(target).value(), "{}");
}

}  // namespace
