#pragma once
// Single-instance hand-off: the first window holds a loopback port and greets
// every caller; a later start with a deep link probes the port and, when
// greeted, leaves the link in goto.txt for the running window to pick up.

#include <cstdint>
#include <filesystem>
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

// Binds 127.0.0.1:`port` and greets callers from a detached thread for the
// rest of the process. Returns the bound port (useful with port 0), or none
// when the bind failed, silently, because someone else holds it.
std::optional<std::uint16_t> start_instance_listener(std::uint16_t port);
void start_instance_listener();

// The listener thread's body: accept, greet, close, forever.
[[noreturn]] void greet_instance_callers(int listener_fd);

}  // namespace gustline
