// The real executable's window on a real X server. `Window.UnderXvfb` runs
// the `WindowOnDisplay` cases again under `xvfb-run -a`; those cases start
// gustline as a user would, wait for its first frame, take a screenshot of
// the screen, hand it a deep link from a second start, and end it with
// SIGTERM, after which its settings file must be whole.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "app/image/image.hpp"
#include "base/fs.hpp"
#include "base/json_value.hpp"
#include "test-support/run_program.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string slurp(const std::filesystem::path& p) {
  return base::read_file(p).value_or("");
}

// A child started with an argument vector (never a shell), its output in files.
struct Child {
  pid_t pid = -1;
  std::filesystem::path out, err;
};

Child start(const std::vector<std::string>& argv_s, const std::map<std::string, std::string>& env,
            const std::filesystem::path& dir, const std::string& name) {
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::string key = kv.substr(0, kv.find('='));
    if (!env.contains(key) && !key.starts_with("GUSTLINE_") && !key.starts_with("XDG_")) env_s.push_back(kv);
  }
  for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
  std::vector<char*> envp, argv;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv_s;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Child c{-1, dir / (name + ".out"), dir / (name + ".err")};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawnp(&c.pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

// The exit status, or -1 when it did not end within `limit` (it is then killed).
int wait_exit(const Child& c, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int st = 0;
  while (::waitpid(c.pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

template <class F>
bool wait_until(F&& done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

constexpr const char* kInner = "GUSTLINE_WINDOW_TEST_INNER";

TEST(Window, UnderXvfb) {
  if (std::getenv(kInner)) GTEST_SKIP() << "this is the run under Xvfb";
  test_support::TempDir dir;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const Child c = start({"xvfb-run", "-a", "-s", "-screen 0 1280x800x24", self,
                         "--gtest_filter=WindowOnDisplay.*", "--gtest_brief=0"},
                        {{kInner, "1"}}, dir.path(), "inner");
  ASSERT_NE(c.pid, -1) << "xvfb-run is missing (scripts/setup installs it)";
  const int status = wait_exit(c, 300s);
  const std::string out = slurp(c.out) + slurp(c.err);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(WindowOnDisplay, OpensDrawsTakesALinkAndSavesOnSigterm) {
  if (!std::getenv(kInner) || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under Window.UnderXvfb";
  test_support::TempDir home;
  const auto config = home.path() / "config" / "gustline" / "config";
  const auto cache = home.path() / "cache" / "gustline" / "cache";
  std::filesystem::create_directories(config);
  // A crash report of the last run: its notice is what the first frames show.
  std::ofstream(config / "last-panic.txt")
      << "Gustline 0.12.0-beta.1 on linux\n2026-12-15 10:00:00Z\n\npanic: test\n";
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  const std::map<std::string, std::string> env = {
      {"XDG_CONFIG_HOME", (home.path() / "config").string()},
      {"XDG_CACHE_HOME", (home.path() / "cache").string()},
      {"XDG_DATA_HOME", (home.path() / "data").string()},
      {"GUSTLINE_TEST_INSTANCE_PORT", std::to_string(test_support::free_loopback_port())},
      // Mesa's software rasteriser leaves two blocks of its JIT behind at
      // exit, which no frame of ours allocates; the leak check of our own
      // code is the unit tests' (the record, the frame, the settings).
      {"ASAN_OPTIONS", "detect_leaks=0"},
  };
  const Child window = start({exe, "gustline://goto/KTLX,-97.3,35.3,9"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  // A failed check ends the window with the test, never leaves it running.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reaper{window.pid};
  const bool drawn = wait_until(
      [&] { return slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s);
  ASSERT_TRUE(drawn) << slurp(window.err);
  std::this_thread::sleep_for(500ms);

  // The screen as the user sees it: not one flat colour.
  const auto shot = home.path() / "shot.png";
  const Child grab = start({"import", "-window", "root", shot.string()}, {}, home.path(), "import");
  ASSERT_NE(grab.pid, -1) << "ImageMagick's import is missing (scripts/setup installs it)";
  ASSERT_EQ(wait_exit(grab, 60s), 0) << slurp(grab.err);
  const auto image = gustline::decode_image(slurp(shot));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 1280u);
  std::set<std::uint32_t> colours;
  std::size_t bright = 0;
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    const auto* p = &image->pixels[i];
    colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++bright;
  }
  EXPECT_GT(colours.size(), 8u) << "a blank screen";
  EXPECT_GT(bright, 100u) << "no text drawn";

  // A second start hands its link over and ends; the window takes it.
  const Child second = start({exe, "gustline://goto/KAMA,-101.7,35.2,7"}, env, home.path(), "second");
  EXPECT_EQ(wait_exit(second, 60s), 0) << slurp(second.err);
  EXPECT_NE(slurp(second.err).find("handed gustline://goto/KAMA"), std::string::npos) << slurp(second.err);
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(cache / "goto.txt"); }, 30s))
      << "the window never took the link";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  const std::string text = slurp(config / "settings.json");
  const auto doc = base::json::parse_document(text);
  ASSERT_TRUE(doc) << text;
  const auto* view = doc->find("last_view");
  ASSERT_TRUE(view && view->find("site")) << text;
  EXPECT_EQ(*view->find("site")->as_string(), "KAMA");
  EXPECT_FALSE(std::filesystem::exists(config / "settings.tmp"));
  EXPECT_EQ(std::filesystem::status(config / "settings.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
