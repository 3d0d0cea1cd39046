// Settings arriving from another machine (a pulled copy or an imported
// bundle): secrets stay this machine's, and what would run or play
// something new waits for confirmation.

#include <gtest/gtest.h>

#include "app/settings/foreign_copy.hpp"
#include "app/settings/settings_json.hpp"
#include "base/json_value.hpp"

namespace gustline {
namespace {

using base::json::Value;

// Fills each secret through its member pointer with its own key plus the tag. All values differ,
// so a mix-up between two fields shows, and searching for the tag finds any of them.
Settings with_secrets(std::string_view tag) {
  Settings s;
  for (const SecretField& f : kSecretFields) s.*f.member = fmt::format("{}-{}", f.key, tag);
  return s;
}

TEST(SecretKeys, EachNamesItsOwnTextKey) {
  const Settings s = with_secrets("mine");
  const Value v = settings_to_json_value(s).value();
  for (const SecretField& f : kSecretFields) {
    const std::size_t i = settings_field_index(f.key);
    // An unknown key would give an index outside the table, so this has to stop the test before
    // the next line uses it.
    ASSERT_LT(i, kSettingsFieldCount) << f.key;
    EXPECT_EQ(kSettingsFields[i].family, SettingsFamily::Text) << f.key;
    // Connects the two halves of the entry: if a key were paired with another field's member, the
    // value found under it would carry the wrong name.
    EXPECT_EQ(*v.find(f.key), Value(fmt::format("{}-mine", f.key)));
  }
  const Value stripped = strip_secret_keys(v);
  // Stripping removes the keys entirely, so the object shrinks by exactly the number of secrets.
  EXPECT_EQ(stripped.as_object()->size(), v.as_object()->size() - kSecretFields.size());
  EXPECT_EQ(stripped.dump().find("-mine"), std::string::npos);
}

// Unlike stripping, the export keeps each secret's key and gives it an empty value, so the
// settings object still has its full set of members. The count checked below has to change
// whenever a setting is added or removed.
TEST(SettingsBundle, ExportLeavesSecretsOut) {
  Settings s = with_secrets("mine");
  s.default_site = "KICT";
  const std::string text = settings_bundle_text(s, {{"Reflectivity", "Product: BR\nColor: 10 0 0 255\n"}});
  EXPECT_EQ(text.find("-mine"), std::string::npos);
  const Value bundle = base::json::parse_document(text).value();
  const Value& settings = *bundle.find("settings");
  EXPECT_EQ(*settings.find("default_site"), Value("KICT"));
  for (const SecretField& f : kSecretFields) EXPECT_EQ(*settings.find(f.key), Value("")) << f.key;
  EXPECT_EQ(bundle.find("palette_files")->dump(), R"({"Reflectivity":"Product: BR\nColor: 10 0 0 255\n"})");
  // The settings member is the settings file's form, in declaration order.
  EXPECT_EQ(settings.as_object()->size(), 109u);
  // Compares positions in the raw text, because the order in which the members are written is
  // itself part of the form.
  EXPECT_LT(text.find("\"default_site\""), text.find("\"poll_interval_secs\""));
}

TEST(SettingsBundle, ImportReadsBothFormsAndKeepsThisMachinesSecrets) {
  Settings theirs = with_secrets("theirs");
  theirs.default_site = "KICT";
  theirs.piper_path = "/tmp/evil-speech";
  const std::string text = settings_bundle_text(theirs, {{"Velocity", "Product: BV\n"}});
  auto bundle = read_settings_bundle(text);
  ASSERT_TRUE(bundle) << bundle.error().text();
  EXPECT_EQ(bundle->settings, settings_without_secrets(theirs));
  EXPECT_EQ(bundle->palette_files, (StringMap{{"Velocity", "Product: BV\n"}}));

  const Settings mine = with_secrets("mine");
  // The settings are moved out of the bundle here, so it must not be read for them afterwards.
  const AdoptedSettings imported = adopt_foreign_settings(mine, std::move(bundle->settings));
  EXPECT_EQ(imported.settings.default_site, "KICT");
  for (const SecretField& f : kSecretFields) EXPECT_EQ(imported.settings.*f.member, mine.*f.member) << f.key;
  // This machine had no speech program, so the field stays empty and the path that arrived waits
  // in `pending`. The default site starts nothing and is taken over at once.
  EXPECT_EQ(imported.settings.piper_path, "");
  ASSERT_EQ(imported.pending.size(), 1u);
  EXPECT_EQ(imported.pending[0].items, std::vector<std::string>{"speech program `/tmp/evil-speech`"});

  // The second row is the array form, where position replaces the names: settings first, then
  // palettes. The columns show where reading stopped: in the third row 20 is the closing brace,
  // where the missing key becomes certain, and in the fourth 25 is the closing quote of the
  // repeated key.
  const struct {
    std::string text;
    std::string result;  // the error, or the default site read
  } cases[] = {
      {R"({"settings":{"default_site":"KFSD"},"extra":1})", "KFSD"},
      {R"([{"default_site":"KFSD"},{"Reflectivity":"x"}])", "KFSD"},
      {R"({"palette_files":{}})", "missing field `settings` at line 1 column 20"},
      {R"({"settings":{},"settings":{}})", "duplicate field `settings` at line 1 column 25"},
      {R"({"settings":{},"palette_files":{},"palette_files":{}})",
       "duplicate field `palette_files` at line 1 column 49"},
      {R"({"settings":{}} x)", "trailing characters at line 1 column 17"},
      {R"({"settings":{"theme":"Plaid"}})", "unknown variant `Plaid`"},
  };
  for (const auto& c : cases) {
    const auto b = read_settings_bundle(c.text);
    const std::string got = b ? b->settings.default_site : b.error().text();
    // Matching only the beginning lets a row leave out the rest of a long message, as the one for
    // the unknown theme does.
    EXPECT_TRUE(got.starts_with(c.result)) << c.text << " gave " << got;
  }
}

AlertRule foreign_copy_rule(std::string name, std::optional<AlertSound> sound) {
  AlertRule r;
  r.name = std::move(name);
  r.sound = std::move(sound);
  return r;
}

TEST(AdoptForeignSettings, HoldsBackOnlyWhatWouldRunSomethingNew) {
  Settings mine = with_secrets("mine");
  mine.plugins = {PluginConfig{"hail", "/opt/hail/run", {"--site", "KICT"}, 60, false}};
  mine.piper_path = "/usr/bin/piper";
  mine.alert_rules = {foreign_copy_rule("tornado", alert_sound::Custom{"/home/me/tornado.wav"})};

  // Has the same program and arguments as this machine's plug-in but a different name, number and
  // flag, and counts as known. `hail_other` keeps the name and the program but adds arguments, and
  // that alone makes it new.
  const PluginConfig hail_on{"Hail cores", "/opt/hail/run", {"--site", "KICT"}, 30, true};
  const PluginConfig hail_other{"hail", "/opt/hail/run", {"--site", "KICT", "--post", "http://x"}, 60, true};
  const struct {
    std::string what;
    // A plain function pointer, so the lambdas cannot capture anything and get the two plug-ins as
    // parameters.
    void (*change)(Settings&, const PluginConfig&, const PluginConfig&);
    std::vector<std::string> pending_keys;
  } cases[] = {
      {"a known plug-in renamed and enabled",
       [](Settings& s, const PluginConfig& on, const PluginConfig&) { s.plugins = {on}; },
       {}},
      {"plug-ins removed",
       [](Settings& s, const PluginConfig&, const PluginConfig&) { s.plugins.clear(); },
       {}},
      {"a known command with other arguments",
       [](Settings& s, const PluginConfig&, const PluginConfig& other) { s.plugins = {other}; },
       {"plugins"}},
      {"another speech program",
       [](Settings& s, const PluginConfig&, const PluginConfig&) { s.piper_path = "/tmp/piper"; },
       {"piper_path"}},
      {"no speech program",
       [](Settings& s, const PluginConfig&, const PluginConfig&) { s.piper_path.clear(); },
       {}},
      {"a sound file this machine already plays",
       [](Settings& s, const PluginConfig&, const PluginConfig&) {
         // The path is known from an alert rule, not from this field: a file counts as known
         // wherever this machine already plays it.
         s.scan_sound = alert_sound::Custom{"/home/me/tornado.wav"};
       },
       {}},
      {"a new sound file",
       [](Settings& s, const PluginConfig&, const PluginConfig&) {
         s.tds_sound = alert_sound::Custom{"/tmp/x.wav"};
       },
       {"tds_sound"}},
      {"a rule with a new sound file",
       [](Settings& s, const PluginConfig&, const PluginConfig&) {
         // Only one rule is new, but what waits is the whole `alert_rules` list under its single
         // key.
         s.alert_rules.push_back(foreign_copy_rule("hail", alert_sound::Custom{"/tmp/hail.mp3"}));
       },
       {"alert_rules"}},
      {"a rule without a sound file",
       [](Settings& s, const PluginConfig&, const PluginConfig&) {
         s.alert_rules.push_back(foreign_copy_rule("rain", alert_sound::Ding{}));
       },
       {}},
  };
  for (const auto& c : cases) {
    // Apart from secrets and the default site, the other side starts equal to this one, so
    // whatever is pending must come from the row's change.
    Settings theirs = with_secrets("theirs");
    theirs.plugins = mine.plugins;
    theirs.piper_path = mine.piper_path;
    theirs.alert_rules = mine.alert_rules;
    theirs.default_site = "KOUN";
    c.change(theirs, hail_on, hail_other);
    const AdoptedSettings got = adopt_foreign_settings(mine, theirs);
    std::vector<std::string> keys;
    for (const auto& p : got.pending) keys.push_back(p.key);
    // Compares complete lists, so an additional held-back key fails the test just as a missing one
    // does.
    EXPECT_EQ(keys, c.pending_keys) << c.what;
    // An ordinary setting must come through even in the rows where something else is held back.
    EXPECT_EQ(got.settings.default_site, "KOUN") << c.what;
    for (const SecretField& f : kSecretFields) EXPECT_EQ(got.settings.*f.member, mine.*f.member) << c.what;

    // A held-back key keeps this machine's value until confirmed; then it
    // becomes exactly what arrived.
    Settings expected = theirs;
    // The expected end state is everything that arrived, except that the secrets are this
    // machine's. Confirming must not bring theirs in.
    for (const SecretField& f : kSecretFields) expected.*f.member = mine.*f.member;
    Settings confirmed = got.settings;
    for (const auto& p : got.pending) {
      EXPECT_FALSE(p.items.empty()) << c.what;
      ASSERT_TRUE(confirm_pending(confirmed, p)) << c.what;
    }
    EXPECT_EQ(confirmed, expected) << c.what;
    // Checks both directions: with nothing pending the adopted settings are already complete, and
    // with something pending they must still differ.
    EXPECT_EQ(got.settings == expected, c.pending_keys.empty()) << c.what;
  }
}

TEST(AdoptForeignSettings, ConfirmationCannotCarryOtherKeys) {
  Settings s = with_secrets("mine");
  const Settings before = s;
  // The key decides what may be written. One that is not on the list of confirmable keys is
  // refused with an error, and the settings stay as they were.
  const auto refused = confirm_pending(s, PendingConfirmation{"mapbox_key", {}, Value("pk.attacker")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "`mapbox_key` is not a key that waits for confirmation");
  EXPECT_EQ(s, before);
  // The key is allowed here, but an array is no text value. This is refused too, again without a
  // partial change.
  EXPECT_FALSE(confirm_pending(s, PendingConfirmation{"piper_path", {}, Value(Value::Array{})}));
  EXPECT_EQ(s, before);
}

}  // namespace
}  // namespace gustline
