// The settings read from their text, and the salvage of a damaged file:
// one read per key against re-reading the whole kept set after each key.

#include <benchmark/benchmark.h>

#include <string>

#include "app/settings/settings_file.hpp"
#include "app/settings/settings_json.hpp"
#include "app/settings/settings_text.hpp"
#include "base/json_value.hpp"
#include "base/log.hpp"

namespace {

using namespace gustline;

// A heavy user's file: 5000 markers, 200 bookmarks, every other key at its
// default; about 1 MB.
Settings heavy() {
  Settings s;
  for (int i = 0; i < 5000; ++i)
    s.markers.push_back(
        {"0a1b2c3d", "Place " + std::to_string(i), 35.0 + i * 1e-4, -97.25, std::nullopt, 20.0, "", false});
  for (int i = 0; i < 200; ++i)
    s.bookmarks.push_back({"B" + std::to_string(i), "KTLX", 0.25, 0.5, 8.0, i, 30});
  return s;
}

const std::string& heavy_text() {
  static const std::string text = settings_file_text(heavy());
  return text;
}

void BM_SettingsFromText(benchmark::State& state) {
  const std::string& text = heavy_text();
  for (auto _ : state) {
    auto s = settings_from_json_document(text);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SettingsFromText)->Unit(benchmark::kMillisecond);

// The heavy file with one unreadable key and `extra` keys of an older
// version, parsed as the salvage sees it.
base::json::Value damaged(int extra) {
  std::string text = heavy_text();
  text.pop_back();
  text += ",\n  \"theme\": \"Neon\"";
  for (int i = 0; i < extra; ++i) text += ",\n  \"old_key_" + std::to_string(i) + "\": [1, 2, 3]";
  text += "}";
  return base::json::parse_document(text).value();
}

// The salvage logs each unreadable key; the figures want none of it.
struct QuietLog {
  QuietLog() {
    base::set_log_output([](std::string_view) {});
  }
  ~QuietLog() { base::set_log_output({}); }
};

void BM_SalvageOneReadPerKey(benchmark::State& state) {
  const auto v = damaged(static_cast<int>(state.range(0)));
  const QuietLog quiet;
  for (auto _ : state) {
    auto s = salvage_settings(*v.as_object());
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_SalvageOneReadPerKey)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// The kept set re-read after every member, as the procedure was first written.
void BM_SalvageRereadKeptSet(benchmark::State& state) {
  const auto v = damaged(static_cast<int>(state.range(0)));
  const QuietLog quiet;
  for (auto _ : state) {
    base::json::Value::Object kept;
    for (const auto& [key, value] : *v.as_object()) {
      kept.insert_or_assign(key, value);
      if (!settings_from_json_document(base::json::Value(kept).dump())) kept.erase(key);
    }
    auto s = settings_from_json_document(base::json::Value(kept).dump());
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_SalvageRereadKeptSet)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
