#pragma once
// Single-instance hand-off: the first window holds a loopback port and greets
// every caller; a later start with a deep link probes the port and, when
// greeted, leaves the link in goto.txt for the running window to pick up.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/links/goto_file.hpp"

namespace gustline {

inline constexpr std::uint16_t kInstancePort = 47913;
inline constexpr std::string_view kInstanceGreeting = "gustline\n";

// The port of this process: kInstancePort, or GUSTLINE_TEST_INSTANCE_PORT when
// set to a port number (so tests that run the executable never collide).
std::uint16_t instance_port();

// Offers `link` to a running instance on 127.0.0.1:`port`: true only when it
// greeted and the link was written to `goto_file`. Never logs.
bool hand_off_link(std::string_view link, std::uint16_t port,
                   const std::optional<std::filesystem::path>& goto_file);
bool hand_off_link(std::string_view link);

// The bound hand-off port and the thread that greets its callers. Dropping
// it stops the thread, joins it and closes the port.
class InstanceListener {
 public:
  struct State;
  explicit InstanceListener(std::unique_ptr<State> state);
  InstanceListener(InstanceListener&&) noexcept;
  InstanceListener& operator=(InstanceListener&&) noexcept;
  ~InstanceListener();

  std::uint16_t port() const;

 private:
  std::unique_ptr<State> state_;
};

// Binds 127.0.0.1:`port` and greets callers from the listener's thread for as
// long as the listener is kept (port 0 binds a free port). None when the bind
// failed, silently, because someone else holds it.
std::optional<InstanceListener> start_instance_listener(std::uint16_t port);
std::optional<InstanceListener> start_instance_listener();

// The listener thread's body: accept, greet, close, until `stop_fd` (the
// reading end of a pipe) becomes readable.
void greet_instance_callers(int listener_fd, int stop_fd);

}  // namespace gustline
