#pragma once
// The two records of the cloud sign-in and settings sync that the
// application record holds, apart from the machinery that fills them, so the
// record's services header does not parse the sync.

#include <cstdint>
#include <string>

namespace gustline {

// Tokens are secrets: never logged, kept in a file only its owner reads.
struct Tokens {
  std::string refresh_token;
  std::string access_token;     // may be empty
  std::int64_t expires_at = 0;  // Unix seconds, UTC
  friend bool operator==(const Tokens&, const Tokens&) = default;
};

struct SyncState {
  std::string remote_modified;  // compared as text, never parsed
  std::uint64_t local_hash = 0;
  std::int64_t last_sync = 0;  // Unix seconds
  friend bool operator==(const SyncState&, const SyncState&) = default;
};

}  // namespace gustline
