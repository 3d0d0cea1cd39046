/*
 * Defines read_from_text, which hands the reader to the TextCodec of the wanted type, and
 * instantiates it for the types the header lists, so the codec templates are compiled here and not
 * in the callers. It also reads the whole Settings record: settings_from_json_document puts a
 * reader over the text, settings_from_json_text starts from the defaults and lets
 * json::read_record call back for the fields it finds, and the document form then checks that the
 * text ends there. The first error ends the read and the partly filled record is dropped.
 */
#include "app/settings/read_text.hpp"

#include <array>

#include "app/settings/read_text_impl.hpp"
#include "app/settings/settings_text.hpp"

namespace gustline {

// The codec's error comes back unchanged. Because the body stands here and not in the header,
// other units can use only the types instantiated below.
template <class T>
base::json::Expected<T> read_from_text(base::json::Reader& r) {
  return text_read::TextCodec<T>::read(r);
}

// Each of these lines pairs with an extern line in the header; without its partner here, a caller
// of that type still compiles but fails to link.
template base::json::Expected<UiTheme> read_from_text<UiTheme>(base::json::Reader&);
template base::json::Expected<Density> read_from_text<Density>(base::json::Reader&);
template base::json::Expected<VelocityUnit> read_from_text<VelocityUnit>(base::json::Reader&);
template base::json::Expected<TempUnit> read_from_text<TempUnit>(base::json::Reader&);
template base::json::Expected<TimeDisplay> read_from_text<TimeDisplay>(base::json::Reader&);
template base::json::Expected<AlertSound> read_from_text<AlertSound>(base::json::Reader&);
template base::json::Expected<dezova::Moment> read_from_text<dezova::Moment>(base::json::Reader&);
template base::json::Expected<GridOverlayKind> read_from_text<GridOverlayKind>(base::json::Reader&);
template base::json::Expected<LogicalKey> read_from_text<LogicalKey>(base::json::Reader&);
template base::json::Expected<RuleCombine> read_from_text<RuleCombine>(base::json::Reader&);
// For an optional type the codec tries null first and gives an empty optional; other input goes to
// the codec of the inner type, whose error is passed on.
template base::json::Expected<std::optional<Rgb>> read_from_text<std::optional<Rgb>>(base::json::Reader&);
template base::json::Expected<StringList> read_from_text<StringList>(base::json::Reader&);
template base::json::Expected<StringMap> read_from_text<StringMap>(base::json::Reader&);
template base::json::Expected<FieldOpacity> read_from_text<FieldOpacity>(base::json::Reader&);
template base::json::Expected<std::vector<TextPair>> read_from_text<std::vector<TextPair>>(
    base::json::Reader&);
template base::json::Expected<std::optional<std::string>> read_from_text<std::optional<std::string>>(
    base::json::Reader&);
template base::json::Expected<std::vector<PlacefileConfig>> read_from_text<std::vector<PlacefileConfig>>(
    base::json::Reader&);
template base::json::Expected<std::vector<Marker>> read_from_text<std::vector<Marker>>(base::json::Reader&);
template base::json::Expected<std::optional<StartView>> read_from_text<std::optional<StartView>>(
    base::json::Reader&);
template base::json::Expected<std::vector<Bookmark>> read_from_text<std::vector<Bookmark>>(
    base::json::Reader&);
template base::json::Expected<std::optional<std::int64_t>> read_from_text<std::optional<std::int64_t>>(
    base::json::Reader&);
template base::json::Expected<std::vector<AlertPolygon>> read_from_text<std::vector<AlertPolygon>>(
    base::json::Reader&);
template base::json::Expected<std::vector<LonLat>> read_from_text<std::vector<LonLat>>(base::json::Reader&);
template base::json::Expected<std::vector<PluginConfig>> read_from_text<std::vector<PluginConfig>>(
    base::json::Reader&);
template base::json::Expected<std::vector<NwrStream>> read_from_text<std::vector<NwrStream>>(
    base::json::Reader&);
template base::json::Expected<std::vector<AlertRule>> read_from_text<std::vector<AlertRule>>(
    base::json::Reader&);
template base::json::Expected<RuleTrigger> read_from_text<RuleTrigger>(base::json::Reader&);
template base::json::Expected<RulePlace> read_from_text<RulePlace>(base::json::Reader&);
template base::json::Expected<std::vector<RuleCondition>> read_from_text<std::vector<RuleCondition>>(
    base::json::Reader&);
template base::json::Expected<std::optional<double>> read_from_text<std::optional<double>>(
    base::json::Reader&);
template base::json::Expected<std::optional<AlertSound>> read_from_text<std::optional<AlertSound>>(
    base::json::Reader&);
template base::json::Expected<std::vector<Workspace>> read_from_text<std::vector<Workspace>>(
    base::json::Reader&);
template base::json::Expected<std::vector<PaneSnap>> read_from_text<std::vector<PaneSnap>>(
    base::json::Reader&);
template base::json::Expected<std::optional<Chrome>> read_from_text<std::optional<Chrome>>(
    base::json::Reader&);
template base::json::Expected<std::vector<std::pair<dezova::Moment, float>>>
read_from_text<std::vector<std::pair<dezova::Moment, float>>>(base::json::Reader&);
template base::json::Expected<std::vector<Binding>> read_from_text<std::vector<Binding>>(base::json::Reader&);
template base::json::Expected<KeyboardShortcut> read_from_text<KeyboardShortcut>(base::json::Reader&);
template base::json::Expected<Modifiers> read_from_text<Modifiers>(base::json::Reader&);
template base::json::Expected<BindingAction> read_from_text<BindingAction>(base::json::Reader&);
template base::json::Expected<DetectorTuning> read_from_text<DetectorTuning>(base::json::Reader&);

}  // namespace gustline

// The whole settings record reads through the same codecs as the single
// values above, in this one unit, so each codec is instantiated once.
namespace gustline {
namespace {

namespace json = base::json;

// Filled at compile time in the order of kSettingsFields, so that a spec's position, the result of
// settings_field_index and the index given to read_settings_field mean the same field. A different
// order in one of them would put values into the wrong field.
constexpr std::array<json::FieldSpec, kSettingsFieldCount> kSettingsSpecs = [] {
  std::array<json::FieldSpec, kSettingsFieldCount> specs{};
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i) specs[i] = {kSettingsFields[i].key, false};
  return specs;
}();

// No key is required, so an object without settings keys, `{}` and `[]`
// all give the defaults.
const json::RecordShape kSettingsShape{"Settings", kSettingsSpecs, {}, {}, &settings_field_index};

}  // namespace

// Reads one record and leaves the reader after it without looking at what follows; a caller that
// holds a complete document needs the end check of settings_from_json_document.
json::Expected<Settings> settings_from_json_text(json::Reader& r) {
  Settings s = default_settings();
  // The callback writes straight into s, field by field. After a failure s may hold some new
  // values among the defaults, which is why the error is returned and s is not.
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
  // A good record does not prove that the text is used up: for {} followed by x, the read above
  // succeeds and this check is what refuses the text.
  if (auto end = r.end_document(); !end) return json::fail(std::move(end.error()));
  return s;
}

}  // namespace gustline
