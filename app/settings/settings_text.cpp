#include "app/settings/settings_text.hpp"

#include <array>
#include <type_traits>

#include "app/settings/read_text_impl.hpp"

namespace gustline {
namespace {

namespace json = base::json;

constexpr std::array<json::FieldSpec, kSettingsFieldCount> kSettingsSpecs = [] {
  std::array<json::FieldSpec, kSettingsFieldCount> specs{};
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i) specs[i] = {kSettingsFields[i].key, false};
  return specs;
}();

// No key is required, so an object without settings keys, `{}` and `[]`
// all give the defaults.
const json::RecordShape kSettingsShape{"Settings", kSettingsSpecs, {}, {}, &settings_field_index};

json::Status read_settings_field(Settings& s, std::size_t index, json::Reader& r) {
  return visit_settings_field(s, index, [&r](const SettingsField& field, auto& member) -> json::Status {
    using T = std::remove_cvref_t<decltype(member)>;
    json::Expected<T> v = [&]() -> json::Expected<T> {
      // The top-level counters carry their own type word ("u64" or "usize").
      if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
        return text_read::read_unsigned_as<T>(r, field.word);
      else
        return text_read::TextCodec<T>::read(r);
    }();
    if (!v) return json::fail(std::move(v.error()));
    member = std::move(*v);
    return {};
  });
}

}  // namespace

json::Expected<Settings> settings_from_json_text(json::Reader& r) {
  Settings s = default_settings();
  auto read = json::read_record(
      r, kSettingsShape, [&s](std::size_t i, json::Reader& rd) { return read_settings_field(s, i, rd); });
  if (!read) return json::fail(std::move(read.error()));
  return s;
}

json::Expected<Settings> settings_from_json_document(std::string_view text) {
  json::Reader r(text);
  auto s = settings_from_json_text(r);
  if (!s) return s;
  if (auto end = r.end_document(); !end) return json::fail(std::move(end.error()));
  return s;
}

}  // namespace gustline
