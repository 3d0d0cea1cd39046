// The settings read from an in-memory JSON value (cloud sync, bundles):
// parsing the text into a value alone, and parsing it then reading the
// record from the value, so the difference is the value reader's share.

#include <benchmark/benchmark.h>

#include <string>

#include "app/settings/read_value.hpp"
#include "app/settings/settings_json.hpp"
#include "base/json_value.hpp"

namespace {

using namespace gustline;

// 5000 markers, 200 bookmarks and 100 alert rules; about 1 MB of text.
const std::string& synced_text() {
  static const std::string text = [] {
    Settings s;
    for (int i = 0; i < 5000; ++i)
      s.markers.push_back(
          {"0a1b2c3d", "Place " + std::to_string(i), 35.0 + i * 1e-4, -97.25, std::nullopt, 20.0, "", false});
    for (int i = 0; i < 200; ++i)
      s.bookmarks.push_back({"B" + std::to_string(i), "KTLX", 0.25, 0.5, 8.0, i, 30});
    for (int i = 0; i < 100; ++i) {
      AlertRule r;
      r.id = std::to_string(i);
      r.trigger = dezova::rule_trigger::Warning{"Tornado"};
      r.place = rule_place::Zone{"Z"};
      r.conditions = {{dezova::rule_trigger::Rotation{}, 50.0}};
      s.alert_rules.push_back(r);
    }
    return settings_to_json_value(s).value().dump();
  }();
  return text;
}

void BM_ParseValueOnly(benchmark::State& state) {
  const std::string& text = synced_text();
  for (auto _ : state) {
    auto v = base::json::parse_document(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseValueOnly)->Unit(benchmark::kMillisecond);

void BM_ParseThenSettingsFromValue(benchmark::State& state) {
  const std::string& text = synced_text();
  for (auto _ : state) {
    auto s = settings_from_json_value(base::json::parse_document(text).value());
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseThenSettingsFromValue)->Unit(benchmark::kMillisecond);

}  // namespace
