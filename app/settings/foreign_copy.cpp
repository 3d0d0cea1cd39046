/*
 * Decides what settings from another machine may change here, and writes and reads export bundles.
 * An arriving record first gets this machine's secrets, then each new program or sound file in it
 * is put back to the current value and listed as pending with the proposed JSON. An accepted entry
 * later goes through confirm_pending, which merges that one key into the settings. Two
 * member-pointer tables, for secrets and for sounds, drive the loops, so a new field of either
 * sort needs an entry there.
 */
#include "app/settings/foreign_copy.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "app/settings/read_text.hpp"
#include "app/settings/read_value.hpp"
#include "app/settings/settings_json.hpp"
#include "app/settings/settings_text.hpp"
#include "base/json_writer.hpp"

#include <fmt/core.h>

namespace gustline {
namespace {

namespace json = base::json;

struct SoundField {
  std::string_view key;
  AlertSound Settings::*member;
};
// Takes key and member pointer from one name, so the two cannot drift apart.
#define GUSTLINE_SOUND_FIELD(k) \
  SoundField {                  \
#k, &Settings::k            \
  }
// Each key here must also be in CONFIRM_KEYS, or confirm_pending would refuse the entry held back
// for it.
constexpr std::array<SoundField, 7> kSoundFields = {{
    GUSTLINE_SOUND_FIELD(rain_sound),
    GUSTLINE_SOUND_FIELD(scan_sound),
    GUSTLINE_SOUND_FIELD(warn_sound),
    GUSTLINE_SOUND_FIELD(tds_sound),
    GUSTLINE_SOUND_FIELD(rotation_sound),
    GUSTLINE_SOUND_FIELD(lightning_sound),
    GUSTLINE_SOUND_FIELD(emergency_sound),
}};
#undef GUSTLINE_SOUND_FIELD

// Null for every alternative but Custom, so a non-null result means there is a file to check.
const std::string* custom_path(const AlertSound& s) {
  if (const auto* c = std::get_if<alert_sound::Custom>(&s)) return &alert_sound::Custom::payload(*c);
  return nullptr;
}

// The sound files this machine already plays: a path the user set here
// needs no second confirmation.
std::set<std::string> known_sound_files(const Settings& s) {
  std::set<std::string> out;
  for (const SoundField& f : kSoundFields)
    if (const auto* p = custom_path(s.*f.member)) out.insert(*p);
  for (const AlertRule& r : s.alert_rules)
    if (r.sound)
      if (const auto* p = custom_path(*r.sound)) out.insert(*p);
  return out;
}

using PluginRun = std::pair<std::string, std::vector<std::string>>;

std::string describe_run(const PluginConfig& p) {
  std::string text = fmt::format("plug-in `{}` runs `{}", p.name, p.command);
  for (const auto& a : p.args) text += " " + a;
  return text + "`";
}

json::Value node_of(const json::Value& whole, std::string_view key) {
  const json::Value* v = whole.find(key);
  return v ? *v : json::Value();
}

}  // namespace

// Looks only at the top level of the object; keys nested deeper are left alone.
json::Value strip_secret_keys(const json::Value& v) {
  json::Value copy = v;
  if (auto* o = copy.as_object())
    for (const SecretField& f : kSecretFields)
      if (auto it = o->find(f.key); it != o->end()) o->erase(it);
  return copy;
}

Settings settings_without_secrets(const Settings& in) {
  Settings s = in;
  const Settings defaults = default_settings();
  for (const SecretField& f : kSecretFields) s.*f.member = defaults.*f.member;
  return s;
}

// Each check describes the arriving value before overwriting it with the current one.
AdoptedSettings adopt_foreign_settings(const Settings& current, Settings incoming) {
  AdoptedSettings out;
  for (const SecretField& f : kSecretFields) incoming.*f.member = current.*f.member;
  // Taken before anything is put back, so pending entries still hold the arriving values.
  const json::Value proposed = settings_to_json_value(incoming).value_or(json::Value());
  auto hold_back = [&](std::string_view key, std::vector<std::string> items) {
    out.pending.push_back(PendingConfirmation{std::string(key), std::move(items), node_of(proposed, key)});
  };

  // Plug-ins match on command and exact argument order, not name: a renamed one passes, while `x
  // --z` is new where only `x --y` is known.
  std::set<PluginRun> runs;
  for (const PluginConfig& p : current.plugins) runs.emplace(p.command, p.args);
  std::vector<std::string> new_runs;
  for (const PluginConfig& p : incoming.plugins)
    if (!runs.contains(PluginRun(p.command, p.args))) new_runs.push_back(describe_run(p));
  if (!new_runs.empty()) {
    hold_back("plugins", std::move(new_runs));
    // One new run holds back the whole list, so removals and other edits in it wait too.
    incoming.plugins = current.plugins;
  }

  // An empty arriving path is taken at once, as it names nothing to run.
  if (incoming.piper_path != current.piper_path && !incoming.piper_path.empty()) {
    hold_back("piper_path", {fmt::format("speech program `{}`", incoming.piper_path)});
    incoming.piper_path = current.piper_path;
  }

  // Built from the current settings alone. A file now played as rain_sound may arrive as
  // warn_sound without a question.
  const std::set<std::string> known = known_sound_files(current);
  auto unknown_file = [&known](const AlertSound& s) -> const std::string* {
    const auto* p = custom_path(s);
    return p && !known.contains(*p) ? p : nullptr;
  };
  std::vector<std::string> rule_files;
  for (const AlertRule& r : incoming.alert_rules)
    if (r.sound)
      if (const auto* p = unknown_file(*r.sound))
        rule_files.push_back(fmt::format("alert rule `{}` plays `{}`", r.name, *p));
  if (!rule_files.empty()) {
    hold_back("alert_rules", std::move(rule_files));
    incoming.alert_rules = current.alert_rules;
  }
  // Unlike the rules, sounds are held back one by one, each under its own key.
  for (const SoundField& f : kSoundFields)
    if (const auto* p = unknown_file(incoming.*f.member)) {
      hold_back(f.key, {fmt::format("sound file `{}`", *p)});
      incoming.*f.member = current.*f.member;
    }

  out.settings = std::move(incoming);
  return out;
}

// Merges through the JSON form, so the proposed value passes the normal settings reader. `s` is
// assigned only at the end and stays unchanged on any failure.
base::Status confirm_pending(Settings& s, const PendingConfirmation& pending) {
  if (std::find(CONFIRM_KEYS.begin(), CONFIRM_KEYS.end(), pending.key) == CONFIRM_KEYS.end())
    return base::fail(fmt::format("`{}` is not a key that waits for confirmation", pending.key));
  auto value = settings_to_json_value(s);
  if (!value) return base::fail(value.error());
  value->as_object()->insert_or_assign(pending.key, pending.proposed);
  auto read = settings_from_json_value(std::move(*value));
  if (!read) return base::fail(read.error().text());
  s = std::move(*read);
  return {};
}

std::string settings_bundle_text(const Settings& s, const StringMap& palette_files) {
  std::string out;
  json::Writer w(out, json::Writer::Style::Pretty);
  w.begin_object();
  w.key("settings");
  write_settings_json(settings_without_secrets(s), w);
  w.key("palette_files");
  w.begin_object();
  for (const auto& [name, text] : palette_files) {
    w.key(name).string(text);
  }
  w.end_object();
  w.end_object();
  return out;
}

// Order matters: the position here is the index the reader callback gets, 0 for settings and 1 for
// palette_files.
constexpr std::array<json::FieldSpec, 2> kBundleFields = {{{"settings", true}, {"palette_files"}}};
constexpr json::RecordShape kBundleShape{"struct SettingsBundle", kBundleFields};

json::Expected<SettingsBundle> read_settings_bundle(std::string_view text) {
  json::Reader r(text);
  SettingsBundle b;
  auto s = json::read_record(r, kBundleShape, [&](std::size_t i, json::Reader& rd) -> json::Status {
    if (i == 0) {
      auto v = settings_from_json_text(rd);
      if (!v) return json::fail(std::move(v.error()));
      b.settings = std::move(*v);
    } else {
      auto v = read_string_map_from_text(rd);
      if (!v) return json::fail(std::move(v.error()));
      b.palette_files = std::move(*v);
    }
    return {};
  });
  // The end of the document is checked only after a good record, so an earlier error is the one
  // reported.
  if (s) s = r.end_document();
  if (!s) return json::fail(std::move(s.error()));
  return b;
}

}  // namespace gustline
