#pragma once
// The Sync page: the user's own OAuth client, sign-in, automatic and
// manual syncs and when the last one finished, and the changes a pulled
// copy proposed that wait for a yes. It edits three settings keys and
// answers with an `AccountAction`; the frame signs in, out and syncs.

#include <cstdint>
#include <string>

#include "app/settings/settings.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"

namespace gustline {

// "last synced just now" (under a minute, or in the future), "… 5 min ago",
// "… 48 h ago" (never days); empty for no sync yet (0 or less).
std::string sync_age_text(std::int64_t last_sync, std::int64_t now_unix);

// Outside text (statuses carry server replies, paths any byte): wrapped,
// weak, never a format; recorded under the text.
void show_settings_dim_line(const std::string& text);
// A caption on its own line, then the masked field and, while it holds
// something, a clear button ("Clear" as its tooltip and record).
bool show_key_field(const char* caption, std::string& value);
// "✓ Signed in" and "Sign out"; true on the click.
bool show_signed_in_row();
// "Open sign-in page" (true: the frame opens the address) and "Copy link".
bool show_sign_in_link_buttons(const std::string& link);

void show_sync_page(Settings& s, const SyncStatusView& view, std::int64_t now_unix, SettingsWindowOutcome& out);

}  // namespace gustline
