#include "app/main/instance.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "test-support/raw_http.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

std::string read_all(int fd) {
  std::string got;
  char buf[64];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  return got;
}

// A one-connection stand-in for whatever else might hold the port.
class FakePeer {
 public:
  explicit FakePeer(std::function<void(int)> behaviour) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, behaviour] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c >= 0) {
        behaviour(c);
        ::close(c);
      }
    });
  }
  ~FakePeer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

void send_text(int fd, std::string_view s) {
  ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
}

// The hand-off files of a test, in a folder of its own.
gustline::InstanceFiles instance_test_files(const std::filesystem::path& dir) {
  return {dir / "cache" / "instance-token", dir / "cache" / "goto.txt"};
}

// What the listener answers to `sent` (the sending side then closed).
std::string instance_test_answer(std::uint16_t port, std::string_view sent) {
  const int fd = test_support::connect_loopback(port);
  if (fd < 0) return "<no connection>";
  send_text(fd, sent);
  ::shutdown(fd, SHUT_WR);
  std::string got = read_all(fd);
  ::close(fd);
  return got;
}

// The port is the whole machine's: only a caller that read this window's
// token (its own user, in its own home) is greeted; anything else is closed
// unanswered.
TEST(InstanceListener, GreetsOnlyTheCallerThatSendsItsToken) {
  test_support::TempDir dir;
  const auto files = instance_test_files(dir.path());
  const auto listener = gustline::start_instance_listener(0, files);
  ASSERT_TRUE(listener);
  const auto port = std::optional(listener->port());
  const std::string token = test_support::slurp(*files.token);
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  EXPECT_EQ(std::filesystem::status(*files.token).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A second listener on the same port fails silently and leaves the token alone.
  EXPECT_EQ(gustline::start_instance_listener(*port, files), std::nullopt);
  EXPECT_EQ(test_support::slurp(*files.token), token);
  std::string other = token;
  other[5] = other[5] == 'a' ? 'b' : 'a';
  const std::pair<std::string, std::string> cases[] = {
      {token + "\n", "gustline\n"},
      {"", ""},                        // says nothing
      {"GET / HTTP/1.1\r\n\r\n", ""},  // a web client
      {other + "\n", ""},              // another window's token
      {token, ""},                     // no end of line
      {token.substr(1) + "\n", ""},
      {token + "0\n", ""},
      {token + std::string(100, '0'), ""},
  };
  for (const auto& [sent, answer] : cases) EXPECT_EQ(instance_test_answer(*port, sent), answer) << sent;
  // Each window draws a token of its own.
  test_support::TempDir dir2;
  const auto second = gustline::start_instance_listener(0, instance_test_files(dir2.path()));
  ASSERT_TRUE(second);
  EXPECT_NE(test_support::slurp(*instance_test_files(dir2.path()).token), token);
}

// Callers that connect and say nothing (anyone on the machine can) hold no
// real hand-off up, however many there are: each waits on its own clock, and
// past the most that may wait the longest-waiting one makes room.
TEST(InstanceListener, SilentCallersDoNotHoldUpAHandOff) {
  test_support::TempDir dir;
  const auto files = instance_test_files(dir.path());
  const auto listener = gustline::start_instance_listener(0, files);
  ASSERT_TRUE(listener);
  for (const std::size_t silent : {1u, 20u, 70u}) {
    std::vector<int> idle;
    for (std::size_t i = 0; i < silent; ++i) {
      const int fd = test_support::connect_loopback(listener->port());
      ASSERT_GE(fd, 0);
      idle.push_back(fd);
    }
    EXPECT_TRUE(gustline::hand_off_link("gustline://goto/KTLX", listener->port(), files)) << silent;
    // None of them was greeted for want of the token.
    for (const int fd : idle) {
      char b;
      EXPECT_LE(::recv(fd, &b, 1, MSG_DONTWAIT), 0);
      ::close(fd);
    }
  }
}

// A link handed to a window killed before it took it stays in goto.txt: the
// next plain start must not jump there, while a link handed to it after it
// started is taken.
TEST(InstanceListener, AStartRemovesALinkLeftForAnEarlierWindow) {
  test_support::TempDir dir;
  const auto files = instance_test_files(dir.path());
  std::filesystem::create_directories(files.goto_file->parent_path());
  std::ofstream(*files.goto_file) << "gustline://goto/KAMA";
  const auto listener = gustline::start_instance_listener(0, files);
  ASSERT_TRUE(listener);
  EXPECT_FALSE(std::filesystem::exists(*files.goto_file));
  ASSERT_TRUE(gustline::hand_off_link("gustline://goto/KFWS", listener->port(), files));
  EXPECT_EQ(test_support::slurp(*files.goto_file), "gustline://goto/KFWS");
}

// A window on its way out (closing, or hung in its closing) takes no more
// links: a later start finds no token and the port refuses, so it opens a
// window of its own; that window gets the port and is handed links.
TEST(InstanceListener, AStoppedListenerTakesNoMoreLinks) {
  test_support::TempDir dir;
  const auto files = instance_test_files(dir.path());
  auto listener = gustline::start_instance_listener(0, files);
  ASSERT_TRUE(listener);
  const std::uint16_t port = listener->port();
  ASSERT_TRUE(gustline::hand_off_link("gustline://goto/KFWS", port, files));
  const std::string token = test_support::slurp(*files.token);
  listener->stop();
  EXPECT_FALSE(std::filesystem::exists(*files.token));
  EXPECT_FALSE(gustline::hand_off_link("gustline://goto/KTLX", port, files));
  // Even a caller that read the token before the stop is refused at once.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
  listener->stop();  // again: nothing more happens

  const auto next = gustline::start_instance_listener(port, files);
  ASSERT_TRUE(next);
  EXPECT_NE(test_support::slurp(*files.token), token);
  EXPECT_TRUE(gustline::hand_off_link("gustline://goto/KTLX", port, files));
  // Dropping the stopped listener leaves the next window's token alone.
  listener.reset();
  EXPECT_TRUE(gustline::hand_off_link("gustline://goto/KAMA", port, files));
}

// The first window of the restart test, in a process of its own: it takes
// the port, greets one caller and ends. The caller reads to the end before
// it closes, as a starting program's probe is slower to, so the listener's
// side closes first and leaves its connection in TIME_WAIT on the port.
bool instance_test_first_window_greets(std::uint16_t port, const gustline::InstanceFiles& files) {
  const auto listener = gustline::start_instance_listener(port, files);
  if (!listener || listener->port() != port) return false;
  const int fd = test_support::connect_loopback(port);
  if (fd < 0) return false;
  send_text(fd, test_support::slurp(*files.token) + "\n");
  const bool greeted = read_all(fd) == gustline::kInstanceGreeting;
  ::close(fd);
  return greeted;
}

// A window started at once after one that greeted a hand-off and ended must
// still get the listener, or the next link opens a second window.
TEST(InstanceListener, ARestartRightAfterAHandOffGetsThePortAgain) {
  // A free port, chosen once: the first window's process is this test run
  // again (a fresh process, not a fork of this threaded one) and finds the
  // port in its environment.
  std::uint16_t port = 0;
  std::optional<test_support::TempDir> own_dir;
  std::filesystem::path dir;
  if (const char* given = std::getenv("INSTANCE_TEST_RESTART_DIR")) {
    dir = given;
  } else {
    dir = own_dir.emplace().path();
  }
  const auto files = instance_test_files(dir);
  if (const char* given = std::getenv("INSTANCE_TEST_RESTART_PORT")) {
    port = static_cast<std::uint16_t>(std::stoul(given));
  } else {
    FakePeer probe([](int) {});
    port = probe.port();
    const int fd = test_support::connect_loopback(port);  // let the probe's accept return
    if (fd >= 0) ::close(fd);
  }
  ::setenv("INSTANCE_TEST_RESTART_PORT", std::to_string(port).c_str(), 1);
  ::setenv("INSTANCE_TEST_RESTART_DIR", dir.c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(instance_test_first_window_greets(port, files) ? 0 : 3),
              ::testing::ExitedWithCode(0), "");
  ::unsetenv("INSTANCE_TEST_RESTART_PORT");
  ::unsetenv("INSTANCE_TEST_RESTART_DIR");
  const auto restarted = gustline::start_instance_listener(port, files);
  ASSERT_TRUE(restarted);
  EXPECT_EQ(restarted->port(), port);
  // And it greets: the next link goes to this window.
  EXPECT_TRUE(gustline::hand_off_link("gustline://goto/KFWS", port, files));
}

TEST(HandOff, GreetedLinkLandsInTheFileWhole) {
  test_support::TempDir dir;
  const auto file = dir.path() / "not" / "yet" / "goto.txt";  // folders made on the way
  const std::optional<std::filesystem::path> token = dir.path() / "token" / "instance-token";
  const auto listener = gustline::start_instance_listener(0, {token, file});
  ASSERT_TRUE(listener);
  const auto port = std::optional(listener->port());
  const std::string link = " gustline://goto/KTLX,-97.3,35.3,9,%2Cvel ";
  ASSERT_TRUE(gustline::hand_off_link(link, *port, {token, file}));
  EXPECT_EQ(test_support::slurp(file), link);
  // A later hand-off replaces the earlier link; no temporary file is left.
  ASSERT_TRUE(gustline::hand_off_link("gustline://goto/KFWS", *port, {token, file}));
  EXPECT_EQ(test_support::slurp(file), "gustline://goto/KFWS");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

  // Greeted, but nowhere to write: the link is not lost, the caller opens it itself.
  EXPECT_FALSE(gustline::hand_off_link("gustline://goto/KTLX", *port, {token, std::nullopt}));
  const auto blocked = dir.path() / "file";
  std::ofstream(blocked) << "x";
  EXPECT_FALSE(gustline::hand_off_link("gustline://goto/KTLX", *port, {token, blocked / "goto.txt"}));
  // No token to send: whatever holds the port is not our window.
  EXPECT_FALSE(gustline::hand_off_link("gustline://goto/KTLX", *port, {std::nullopt, file}));
  EXPECT_FALSE(gustline::hand_off_link("gustline://goto/KTLX", *port, {dir.path() / "none", file}));
  EXPECT_EQ(test_support::slurp(file), "gustline://goto/KFWS");
}

// The window hears of each link left, from its own caller only: the word
// comes after the link is in the file, and a probe or a stranger's word is
// none.
TEST(HandOff, TheListenerHearsOfEachLinkLeftByItsOwnCallerOnly) {
  test_support::TempDir dir;
  const auto files = instance_test_files(dir.path());
  std::atomic<int> heard{0};
  std::string file_when_heard;
  const auto listener = gustline::start_instance_listener(0, files, [&] {
    file_when_heard = test_support::slurp(*files.goto_file);
    ++heard;
  });
  ASSERT_TRUE(listener);
  ASSERT_TRUE(gustline::hand_off_link("gustline://goto/KTLX", listener->port(), files));
  EXPECT_EQ(heard.load(), 1);
  EXPECT_EQ(file_when_heard, "gustline://goto/KTLX") << "the word came before the link";
  ASSERT_TRUE(gustline::hand_off_link("gustline://goto/KFWS", listener->port(), files));
  EXPECT_EQ(heard.load(), 2);

  const std::string token = test_support::slurp(*files.token);
  const auto say = [&](const std::string& line) {
    const int fd = test_support::connect_loopback(listener->port());
    send_text(fd, line);
    const std::string answer = read_all(fd);
    ::close(fd);
    return answer;
  };
  EXPECT_EQ(say(token + "\n"), gustline::kInstanceGreeting) << "a probe is greeted";
  std::string stranger = token;
  stranger[0] = stranger[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(say(stranger + std::string(gustline::kLinkLeftSuffix) + "\n"), "");
  EXPECT_EQ(say(token + " link-lef\n"), "");
  EXPECT_EQ(say(token + std::string(gustline::kLinkLeftSuffix) + "x\n"), "");
  EXPECT_EQ(heard.load(), 2) << "a probe or a stranger woke the window";
}

TEST(HandOff, AnythingButTheGreetingIsNoInstance) {
  test_support::TempDir dir;
  const auto file = dir.path() / "goto.txt";
  const gustline::InstanceFiles files{dir.path() / "instance-token", file};
  std::ofstream(*files.token) << std::string(32, 'a');
  struct Case {
    const char* what;
    std::function<void(int)> peer;
  };
  const Case cases[] = {
      {"web server", [](int c) { send_text(c, "HTTP/1.1 200 OK\r\n\r\n"); }},
      {"short greeting", [](int c) { send_text(c, "gustline"); }},
      {"upper case", [](int c) { send_text(c, "GUSTLINE\n"); }},
      {"closes at once", [](int) {}},
  };
  for (const auto& c : cases) {
    FakePeer peer(c.peer);
    EXPECT_FALSE(gustline::hand_off_link("gustline://goto/KTLX", peer.port(), files)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
  }
  // A peer that never speaks: the probe gives up on its own time-out while
  // the peer still holds the connection (it lets go only after the probe has
  // returned, or after a minute, which would mean the probe never gave up).
  {
    std::mutex m;
    std::condition_variable cv;
    bool probe_returned = false, held_to_the_limit = false;
    {
      FakePeer peer([&](int) {
        std::unique_lock lock(m);
        held_to_the_limit = !cv.wait_for(lock, std::chrono::seconds(60), [&] { return probe_returned; });
      });
      EXPECT_FALSE(gustline::hand_off_link("gustline://goto/KTLX", peer.port(), files));
      {
        std::lock_guard lock(m);
        probe_returned = true;
      }
      cv.notify_all();
    }
    EXPECT_FALSE(held_to_the_limit);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  // The greeting arriving in pieces is still the greeting.
  {
    FakePeer peer([](int c) {
      send_text(c, "gust");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      send_text(c, "line\n");
    });
    EXPECT_TRUE(gustline::hand_off_link("gustline://goto/KTLX", peer.port(), files));
  }
}

TEST(HandOff, NobodyListening) {
  // Take a free port and give it back, so the connection is refused.
  std::uint16_t port;
  {
    FakePeer peer([](int) {});
    port = peer.port();
    const int fd = test_support::connect_loopback(port);  // let the peer's accept return
    if (fd >= 0) ::close(fd);
  }
  test_support::TempDir dir;
  const gustline::InstanceFiles files{dir.path() / "instance-token", dir.path() / "goto.txt"};
  std::ofstream(*files.token) << std::string(32, 'a');
  EXPECT_FALSE(gustline::hand_off_link("gustline://goto/KTLX", port, files));
}

TEST(HandOff, GotoFileLivesInTheCacheFolder) {
  test_support::TempHome home;
  EXPECT_EQ(gustline::goto_link_path(), home.cache_home() / "gustline" / "cache" / "goto.txt");
}

TEST(HandOff, TestPortFromTheEnvironment) {
  EXPECT_EQ(gustline::instance_port(), gustline::kInstancePort);
  ::setenv("GUSTLINE_TEST_INSTANCE_PORT", "5000", 1);
  EXPECT_EQ(gustline::instance_port(), 5000);
  for (const char* bad : {"0", "70000", "x", ""}) {
    ::setenv("GUSTLINE_TEST_INSTANCE_PORT", bad, 1);
    EXPECT_EQ(gustline::instance_port(), gustline::kInstancePort) << bad;
  }
  ::unsetenv("GUSTLINE_TEST_INSTANCE_PORT");
}

}  // namespace
