#pragma once
// Single-instance hand-off: the first window holds a loopback port and
// greets a caller that proves to be the same user in the same home; a later
// start with a deep link probes the port and, when greeted, leaves the link
// in goto.txt and says so on a second connection (its token followed by
// kLinkLeftSuffix), which the listener passes on to the window's wake: the
// running window takes the link at once, with no polling of the file.
//
// The port is one for the whole machine, so whoever calls may be another
// user, or the same user in another home whose goto.txt the window never
// reads. The window writes a random token, readable by its owner only, into
// its cache folder beside goto.txt; a caller sends the token it finds there
// first, and the window greets only the caller that sent its token. Anything
// else is closed unanswered, which the caller takes for no instance.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/links/goto_file.hpp"

namespace gustline {

inline constexpr std::uint16_t kInstancePort = 47913;
inline constexpr std::string_view kInstanceGreeting = "gustline\n";
// After the token, on the line of a caller that has left its link.
inline constexpr std::string_view kLinkLeftSuffix = " link-left";

// The port of this process: kInstancePort, or GUSTLINE_TEST_INSTANCE_PORT when
// set to a port number (so tests that run the executable never collide).
std::uint16_t instance_port();

// The files of the hand-off: the window's token and the link it is handed.
struct InstanceFiles {
  std::optional<std::filesystem::path> token;
  std::optional<std::filesystem::path> goto_file;
};
// instance-token and goto.txt in the cache folder; none without one.
InstanceFiles instance_files();

// Offers `link` to a running instance on 127.0.0.1:`port`: true only when it
// greeted the token read from `files.token` and the link was written to
// `files.goto_file`. No token to send is no instance. Never logs.
bool hand_off_link(std::string_view link, std::uint16_t port, const InstanceFiles& files);
bool hand_off_link(std::string_view link);

// The bound hand-off port and the thread that greets its callers. Dropping
// it stops the thread, joins it and closes the port.
class InstanceListener {
 public:
  // Once the window starts closing it takes no more links, however long the
  // closing lasts: the greeter ends, the port closes (a caller is refused at
  // once) and the token goes (a caller finds none to send), so a later start
  // opens a window of its own instead of handing its link to this one. The
  // token file is removed only while it still holds this listener's token.
  // Idempotent; dropping the listener does the same.
  void stop();

  struct State;
  explicit InstanceListener(std::unique_ptr<State> state);
  InstanceListener(InstanceListener&&) noexcept;
  InstanceListener& operator=(InstanceListener&&) noexcept;
  ~InstanceListener();

  std::uint16_t port() const;

 private:
  std::unique_ptr<State> state_;
};

// Binds 127.0.0.1:`port`, writes a fresh token to `files.token` (mode 0600)
// and greets callers that send it from the listener's thread for as long as
// the listener is kept (port 0 binds a free port). A goto.txt already there
// was left for a window that ended before taking it (a plain start is not
// meant to jump anywhere): it is removed. None when the bind failed, silently,
// because someone else holds it; without a token file nobody is greeted.
// `link_left` is called on the listener's thread for each greeted caller
// that says it left a link; the plain form passes `note_link_handed`.
std::optional<InstanceListener> start_instance_listener(std::uint16_t port, const InstanceFiles& files,
                                                       std::function<void()> link_left = {});
std::optional<InstanceListener> start_instance_listener();

// The listener thread's body: accept, read the caller's first line, greet it
// when it is `token`, close, until `stop_fd` (the reading end of a pipe)
// becomes readable. An empty token greets nobody. Callers are read side by
// side, each given the probe's time of its own to send its line, so callers
// that connect and say nothing delay no other caller; at most 64 wait at
// once, the one waiting longest making room for a new one.
void greet_instance_callers(int listener_fd, int stop_fd, std::string token, std::function<void()> link_left = {});

}  // namespace gustline
