/*
 * Builds a Settings record from a JSON value that is already parsed. settings_from_json_value
 * picks the object or the array form by the value's kind; each form overwrites fields of a default
 * record through read_field and gives up at the first error, dropping that record.
 */
#include <bitset>

#include "app/settings/read_value.hpp"
#include "app/settings/value_codec.hpp"

namespace gustline {
namespace {

namespace json = base::json;
using value_read::ValueCodec;

json::Status read_field(Settings& s, std::size_t index, JsonValue&& v) {
  return read_settings_field<ValueCodec>(s, index, std::move(v));
}

}  // namespace

std::string default_mqtt_prefix() {
  return "gustline";
}

Expected<Settings> read_settings_map_from_value(JsonValue::Object entries) {
  // Fields not read keep the default record's value.
  Settings s = default_settings();
  std::bitset<kSettingsFieldCount> seen;
  for (auto& [key, v] : entries) {
    const std::size_t i = settings_field_index(key);
    // An unknown key gives an index at or past the count and is ignored, which also keeps seen[i]
    // within the bitset.
    if (i >= kSettingsFieldCount) continue;
    // An object value holds each key once; the guard keeps the rule whole.
    if (seen[i]) return json::fail(json::duplicate_field(kSettingsFields[i].key));
    if (auto st = read_field(s, i, std::move(v)); !st) return json::fail(std::move(st.error()));
    seen[i] = true;
  }
  return s;
}

Expected<Settings> read_settings_seq_from_value(ValueElements& elements) {
  Settings s = default_settings();
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i) {
    JsonValue* item = elements.next();
    // A short array is accepted: after 3 elements, the fields from index 3 on keep their defaults.
    if (!item) break;
    if (auto st = read_field(s, i, std::move(*item)); !st) return json::fail(std::move(st.error()));
  }
  return s;
}

Expected<Settings> settings_from_json_value(JsonValue v) {
  if (JsonValue::Object* o = v.as_object()) return read_settings_map_from_value(std::move(*o));
  if (JsonValue::Array* a = v.as_array()) {
    ValueElements elements(*a);
    auto s = read_settings_seq_from_value(elements);
    if (!s) return s;
    // Tested after the fields, so a bad field is reported before an excess length.
    if (elements.taken() < elements.size())
      return json::fail(json::invalid_length(elements.size(), kFewerElements));
    return s;
  }
  return json::fail(json::invalid_type(v.unexpected(), "struct Settings"));
}

}  // namespace gustline
