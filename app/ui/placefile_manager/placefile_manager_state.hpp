#pragma once
// The Placefile Manager's own state: open, and what is being typed in its two
// add rows, kept from frame to frame so a half-typed entry survives.

#include <string>

namespace gustline {

struct PlacefileManagerBuffers {
  std::string new_url;
  std::string new_plugin_name;
  std::string new_plugin_command;
};
struct PlacefileManagerState {
  bool open = false;
  PlacefileManagerBuffers buffers;
};

}  // namespace gustline
