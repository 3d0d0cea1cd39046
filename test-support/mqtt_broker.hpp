#pragma once
// A real MQTT broker for the relay's tests: mosquitto on a loopback port of
// the test's choosing, with the configuration lines the test adds (TLS,
// password file, persistence), checked with the broker's own command-line
// clients run through `run_tool`.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test-support/data.hpp"

namespace test_support {

// A program on PATH or in /usr/sbin; nothing when it is not installed.
std::optional<std::filesystem::path> find_tool(const std::string& name);

struct ToolResult {
  int status = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};
// Runs a program with an argument vector (no shell) to its end.
ToolResult run_tool(const std::filesystem::path& program, const std::vector<std::string>& args);

class MosquittoBroker {
 public:
  // Writes `dir`/mosquitto.conf (a listener on 127.0.0.1:port, the log in
  // `dir`/broker.log, then `config`), starts the broker and waits until the
  // port accepts connections.
  MosquittoBroker(std::filesystem::path dir, std::uint16_t port,
                  std::string config = "allow_anonymous true\n");
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  bool running() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  std::string log() const;
  // Ends the broker (it writes its persistence file, if any) and waits for it.
  void stop();

 private:
  std::filesystem::path dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = 0;
};

}  // namespace test_support

// Binds `var` to the path of `tool`; when it is missing the test fails under
// CI and is skipped otherwise (scripts/packages/mqtt.txt installs it).
#define GUSTLINE_REQUIRE_TOOL(var, tool)                                               \
  const auto var##_opt = ::test_support::find_tool(tool);                              \
  if (!var##_opt) {                                                                    \
    if (::test_support::in_ci()) FAIL() << "program missing: " << (tool);              \
    GTEST_SKIP() << "program not installed: " << (tool) << " (see scripts/packages/)"; \
  }                                                                                    \
  const std::filesystem::path var = *var##_opt
