/*
 * Reads a Settings from JSON text by giving json::read_record a table of keys and a callback that
 * reads one field. The record starts out as the defaults and each field read overwrites its
 * member.
 */
#include "app/settings/settings_text.hpp"

#include <array>

#include "app/settings/read_text_impl.hpp"

namespace gustline {
namespace {

namespace json = base::json;

// Built in the order of kSettingsFields, so a position here and the index given to
// read_settings_field mean the same field.
constexpr std::array<json::FieldSpec, kSettingsFieldCount> kSettingsSpecs = [] {
  std::array<json::FieldSpec, kSettingsFieldCount> specs{};
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i) specs[i] = {kSettingsFields[i].key, false};
  return specs;
}();

// No key is required, so an object without settings keys, `{}` and `[]`
// all give the defaults.
const json::RecordShape kSettingsShape{"Settings", kSettingsSpecs, {}, {}, &settings_field_index};

}  // namespace

json::Expected<Settings> settings_from_json_text(json::Reader& r) {
  Settings s = default_settings();
  auto read = json::read_record(r, kSettingsShape, [&s](std::size_t i, json::Reader& rd) {
    return read_settings_field<text_read::TextCodec>(s, i, rd);
  });
  if (!read) return json::fail(std::move(read.error()));
  return s;
}

json::Expected<Settings> settings_from_json_document(std::string_view text) {
  json::Reader r(text);
  auto s = settings_from_json_text(r);
  if (!s) return s;
  // The text "{} x" gives a good record above and fails only here.
  if (auto end = r.end_document(); !end) return json::fail(std::move(end.error()));
  return s;
}

}  // namespace gustline
