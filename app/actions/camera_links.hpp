#pragma once
// Links to camera streams from the map, the peers and the cards: a direct
// stream plays in the one video window; every other link goes to the
// outside opener, and only when it is a web address (the links come from
// other people and feeds).

#include <optional>
#include <string>

#include "app/actions/action_host.hpp"

namespace gustline {

struct AppUi;

// The outside opener: an http or https address is handed to the host's
// opener, by argument vector and off the frame. Anything else is refused
// with the error text "could not open {}: not a web address".
std::optional<std::string> open_externally(ActionHost& host, const std::string& target);

// Nothing for an empty link; a direct stream replaces the video window (the
// previous player stopped first); every other link goes to open_externally,
// a refusal logged as "open stream URL failed: {}".
void open_camera_link(AppUi& app, ActionHost& host, std::string title, std::string url);

}  // namespace gustline
