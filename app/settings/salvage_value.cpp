#include "app/settings/salvage_value.hpp"

#include <bitset>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/settings/value_codec.hpp"

namespace gustline {
namespace {

namespace json = base::json;
using json::Value;
using value_read::ValueCodec;

// What the salvage of the key being read left behind. One read runs on one
// thread from start to end, so a counter of that thread serves every codec
// the engine calls for it.
thread_local std::size_t* t_dropped = nullptr;
// The key's own list or map (depth 0) names what it lost there.
thread_local SalvagedField* t_field = nullptr;
thread_local int t_depth = 0;

struct Deeper {
  bool top = t_depth == 0;
  Deeper() { ++t_depth; }
  ~Deeper() { --t_depth; }
};

// An element as the user finds it: its own name, else its place.
std::string element_label(const Value& e, std::size_t index) {
  if (const Value* n = e.find("name"))
    if (const std::string* name = n->as_string(); name && !name->empty()) return "“" + *name + "”";
  return "number " + std::to_string(index + 1);
}

void note_dropped() {
  if (t_dropped) ++*t_dropped;
}

// An element read that fails counts as one item dropped, whatever the read
// had counted inside it before it failed.
template <class Read>
auto counted_as_one_on_failure(Read&& read) {
  const std::size_t before = t_dropped ? *t_dropped : 0;
  auto got = read();
  if (!got && t_dropped) *t_dropped = before + 1;
  return got;
}

// Records whose fields each have a default that stands alone: a field that
// does not read takes it, even one the strict reader requires.
template <class R>
constexpr bool kFieldsFallBackAlone = std::is_same_v<R, DetectorTuning>;

// Leaves, enumerations, fixed arrays and pairs read as the strict reader
// reads them.
template <class T>
struct SalvageCodec : ValueCodec<T> {};

template <class T>
struct SalvageCodec<std::vector<T>> {
  static Expected<std::vector<T>> read(Value&& v) {
    const Deeper deeper;
    std::size_t index = 0;
    auto got = value_read::read_sequence<T>(std::move(v), true, [&](Value&& e) {
      const std::size_t before = t_dropped ? *t_dropped : 0;
      std::string label = deeper.top && t_field ? element_label(e, index) : std::string();
      ++index;
      auto one = counted_as_one_on_failure([&] { return SalvageCodec<T>::read(std::move(e)); });
      if (deeper.top && t_field && t_dropped && *t_dropped > before) t_field->named.push_back(std::move(label));
      return one;
    });
    if (got && deeper.top && t_field) {
      t_field->listed = index;
      t_field->kept = got->size();
    }
    return got;
  }
};

template <class T>
struct SalvageCodec<std::optional<T>> {
  static Expected<std::optional<T>> read(Value&& v) {
    return value_read::read_optional<T>(std::move(v), [](Value&& x) { return SalvageCodec<T>::read(std::move(x)); });
  }
};

// The entries of a map that read, each on its own.
template <class Map, class ReadEntry>
Expected<Map> salvage_map(Value&& v, ReadEntry&& read_entry) {
  Value::Object* o = v.as_object();
  if (!o) return json::fail(json::invalid_type(v.unexpected(), "a map"));
  const Deeper deeper;
  Map out;
  for (auto& [key, item] : *o) {
    if (read_entry(out, key, std::move(item))) continue;
    note_dropped();
    if (deeper.top && t_field) t_field->named.push_back("“" + key + "”");
  }
  return out;
}

template <>
struct SalvageCodec<StringMap> {
  static Expected<StringMap> read(Value&& v) {
    return salvage_map<StringMap>(std::move(v), [](StringMap& out, const std::string& key, Value&& item) {
      auto text = ValueCodec<std::string>::read(std::move(item));
      if (text) out.insert_or_assign(key, std::move(*text));
      return text.has_value();
    });
  }
};

template <>
struct SalvageCodec<FieldOpacity> {
  static Expected<FieldOpacity> read(Value&& v) {
    return salvage_map<FieldOpacity>(std::move(v), [](FieldOpacity& out, const std::string& key, Value&& item) {
      auto kind = variant_number<GridOverlayKind>(key);
      if (!kind) return false;
      auto opacity = ValueCodec<float>::read(std::move(item));
      if (opacity) out.insert_or_assign(static_cast<GridOverlayKind>(*kind), *opacity);
      return opacity.has_value();
    });
  }
};

// A record from an object or a positional array, as the strict reader reads
// it, except that a field whose value does not read keeps its default when
// it has one (or its record's fields all fall back alone). Surplus
// positional elements still refuse the record: they say the elements are
// not where the record expects them.
template <class R>
Expected<R> salvage_record(Value&& v) {
  const json::RecordShape& shape = RecordShapeOf<R>::shape;
  const std::size_t n = shape.fields.size();
  R rec{};
  // Whether the record can do without field i's value.
  const auto can_default = [&](std::size_t i) { return kFieldsFallBackAlone<R> || !shape.fields[i].required; };
  const auto read_field = [&](std::size_t i, Value&& item) -> json::Status {
    auto s = read_member<SalvageCodec>(rec, i, std::move(item));
    if (s) return {};
    if (!can_default(i)) return s;
    note_dropped();
    return {};
  };
  if (Value::Object* o = v.as_object()) {
    std::bitset<json::kMaxRecordFields> seen;
    for (auto& [key, item] : *o) {
      const std::size_t i = shape.index_of(key);
      if (i >= n) continue;
      if (auto s = read_field(i, std::move(item)); !s) return json::fail(std::move(s.error()));
      seen[i] = true;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (!seen[i] && !can_default(i)) return json::fail(json::missing_field(shape.fields[i].key));
    return rec;
  }
  if (Value::Array* a = v.as_array()) {
    if (a->size() > n) return json::fail(json::invalid_length(a->size(), kFewerElements));
    for (std::size_t i = 0; i < n; ++i) {
      if (i < a->size()) {
        if (auto s = read_field(i, std::move((*a)[i])); !s) return json::fail(std::move(s.error()));
      } else if (shape.fields[i].needed_as_element() && !kFieldsFallBackAlone<R>) {
        return json::fail(json::invalid_length(i, shape.positional()));
      }
    }
    return rec;
  }
  return json::fail(json::invalid_type(v.unexpected(), shape.plain()));
}

template <SettingsRecord R>
struct SalvageCodec<R> {
  static Expected<R> read(Value&& v) { return salvage_record<R>(std::move(v)); }
};

}  // namespace

Expected<SalvagedField> salvage_settings_field(Settings& s, std::size_t index, JsonValue v) {
  SalvagedField out;
  t_dropped = &out.dropped;
  t_field = &out;
  t_depth = 0;
  // The member is assigned only when its read succeeds.
  auto st = read_settings_field<SalvageCodec>(s, index, std::move(v));
  t_dropped = nullptr;
  t_field = nullptr;
  if (!st) return json::fail(std::move(st.error()));
  return out;
}

}  // namespace gustline
