#pragma once
// The Storm Digest window's own state: open, the text shown, whether it is
// the model's rewrite, and the rewrite under way (a newer one replaces the
// channel, so an older answer is never taken).

#include <memory>
#include <string>

#include "app/settings/enums.hpp"
#include "base/channel.hpp"
#include "base/result.hpp"

namespace gustline {

// The language model's rewrite of the storm digest, or why there is none.
using DigestReply = base::Result<std::string>;

struct StormDigestState {
  bool open = false;
  std::string text;
  bool busy = false;
  bool enhanced = false;
  std::shared_ptr<base::Channel<DigestReply>> reply;
};

// The open flag of `WindowKind::Digest` (none for another kind): every way
// that opens a window by its kind sets it.
inline bool* window_flag(StormDigestState& s, WindowKind kind) {
  return kind == WindowKind::Digest ? &s.open : nullptr;
}

}  // namespace gustline
