#pragma once
// Settings that arrive from elsewhere: a copy pulled by the cloud sync, or a
// bundle exported on another machine and imported here.
//
// Secrets (service keys, access tokens, webhook and relay addresses, the
// broker password) stay on the machine they were entered on: they are left
// out of the synced document and blanked in exported bundles, and an
// arriving copy never replaces this machine's. Keys that make the program
// run or play something the user chose (plug-in commands, the speech
// program, custom sound files) are not taken from an arriving copy until the
// user confirms them on this machine: they wait in a pending list.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"

namespace gustline {

// The keys that hold secrets; all of them are texts.
struct SecretField {
  std::string_view key;
  std::string Settings::*member;
};
#define GUSTLINE_SECRET_FIELD(k) \
  SecretField {                  \
#k, &Settings::k             \
  }
inline constexpr std::array<SecretField, 17> kSecretFields = {{
    GUSTLINE_SECRET_FIELD(mapbox_key),
    GUSTLINE_SECRET_FIELD(maptiler_key),
    GUSTLINE_SECRET_FIELD(tempest_token),
    GUSTLINE_SECRET_FIELD(wu_key),
    GUSTLINE_SECRET_FIELD(synoptic_token),
    GUSTLINE_SECRET_FIELD(airnow_key),
    GUSTLINE_SECRET_FIELD(windy_key),
    GUSTLINE_SECRET_FIELD(sync_client_secret),
    GUSTLINE_SECRET_FIELD(share_relay),
    GUSTLINE_SECRET_FIELD(ntfy_topic),
    GUSTLINE_SECRET_FIELD(discord_webhook),
    GUSTLINE_SECRET_FIELD(slack_webhook),
    GUSTLINE_SECRET_FIELD(matrix_token),
    GUSTLINE_SECRET_FIELD(mqtt_pass),
    GUSTLINE_SECRET_FIELD(anthropic_key),
    GUSTLINE_SECRET_FIELD(mping_key),
    GUSTLINE_SECRET_FIELD(serve_token),
}};
#undef GUSTLINE_SECRET_FIELD

// The keys that name something to run or play.
inline constexpr std::array<std::string_view, 10> CONFIRM_KEYS = {
    "plugins",    "piper_path", "alert_rules",    "rain_sound",      "scan_sound",
    "warn_sound", "tds_sound",  "rotation_sound", "lightning_sound", "emergency_sound"};

// A change an arriving copy proposes for one of CONFIRM_KEYS, held back
// until the user accepts it here.
struct PendingConfirmation {
  std::string key;
  // What would run or play, for the user to judge ("plug-in `x` runs `/usr/bin/x --y`").
  std::vector<std::string> items;
  // The arriving copy's value of the key, in the settings' JSON value form.
  base::json::Value proposed;
  friend bool operator==(const PendingConfirmation&, const PendingConfirmation&) = default;
};

struct AdoptedSettings {
  Settings settings;
  std::vector<PendingConfirmation> pending;
};

// A copy of the value without the secret keys (other kinds are copied as they are).
base::json::Value strip_secret_keys(const base::json::Value& v);

// The record with every secret at its default: what an exported bundle holds.
Settings settings_without_secrets(const Settings& s);

// `incoming` with this machine's secrets, and with each confirm key whose
// arriving value would run or play something this machine has not already
// got kept at this machine's value and listed as pending.
AdoptedSettings adopt_foreign_settings(const Settings& current, Settings incoming);

// Takes a pending change the user accepted into `s`.
base::Status confirm_pending(Settings& s, const PendingConfirmation& pending);

// The export bundle's text: pretty JSON with `settings` in the settings
// file's form (secrets blanked) and `palette_files`.
std::string settings_bundle_text(const Settings& s, const StringMap& palette_files);

struct SettingsBundle {
  Settings settings;
  StringMap palette_files;
};

// Reads a bundle: an object with the required `settings` and the optional
// `palette_files` (other keys skipped), or the two as an array. Errors
// carry the line and column.
base::json::Expected<SettingsBundle> read_settings_bundle(std::string_view text);
// An imported bundle's settings go through adopt_foreign_settings like a pulled copy.

}  // namespace gustline
