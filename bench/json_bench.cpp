// The JSON text reader against nlohmann/json on the same document: a list of
// 5000 saved places, about 1 MB, as a settings file of a heavy user would hold.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/json_reader.hpp"
#include "base/json_value.hpp"

namespace {

// Built on the first call and kept for the process, so the three benchmarks parse the same bytes.
// Each takes the reference before its loop starts, which keeps the building out of the timings.
const std::string& document() {
  static const std::string text = [] {
    std::string t = "{\"markers\": [";
    for (int i = 0; i < 5000; ++i) {
      // The comma goes before every place but the first, so the list ends without a trailing one,
      // which strict JSON refuses.
      if (i) t += ",";
      t += "\n  {\"id\": \"0a1b2c3d\", \"name\": \"Place \\u00e9 " + std::to_string(i) +
           "\", \"lat\": " + std::to_string(35.0 + i * 1e-4) +
           ", \"lon\": -97.25, \"icon\": null, "
           "\"alert_radius_mi\": 20.0, \"video_url\": \"\", \"home\": false, \"tags\": [1, 2, 3]}";
    }
    t += "\n]}";
    return t;
  }();
  return text;
}

void BM_JsonValueTree(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = base::json::parse_document(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonValueTree);

void BM_JsonSkipValue(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // A new reader for each pass, so each one starts at the beginning of the text.
    base::json::Reader r(text);
    auto s = r.skip_value();
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonSkipValue);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannParse);

}  // namespace
