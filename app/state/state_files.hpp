#pragma once
// The small state files a start reads back: the cloud-drive tokens, the
// sync state and the alert snapshot. Each gives its empty value when it is
// missing or does not read; none of them is ever an error of the start.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sync/sync_records.hpp"
#include "dezova/features/geo_feature.hpp"
#include "base/rfc3339.hpp"

namespace gustline {

struct App;

// An object with all three keys (each once, unknown keys skipped) or an
// array of the three values; only white space after it. None also for an
// empty refresh token.
std::optional<Tokens> read_tokens_text(std::string_view text);
// Every key optional and at most once; none when the text does not read.
std::optional<SyncState> read_sync_state_text(std::string_view text);

// google-tokens.json and sync-state.json in the config folder.
std::optional<Tokens> load_google_tokens();
SyncState load_sync_state();

// imgui.ini in the state folder: the toolkit's memory of window positions
// and sizes, as it wrote it. None when missing or not a plain file.
std::optional<std::string> read_ui_memory();
std::optional<std::filesystem::path> ui_memory_path();

// alerts-last.json in the cache folder (dezova/feeds/alerts/snapshot.hpp):
// the features still current at `now`, in file order. A text that does not
// read is logged at debug level and gives none.
std::vector<dezova::GeoFeature> load_alert_snapshot(dezova::UtcTime now);
// Replaces alerts-last.json with the list, whole; failures are ignored.
void save_alert_snapshot(const std::vector<dezova::GeoFeature>& features);

}  // namespace gustline
