/*
 * Turns the settings record into JSON and edits the JSON tree made from it. write_settings_json
 * takes a copy through with_finite_numbers, then walks its fields and hands each to put, a
 * recursive template that picks the JSON form from the member's type at compile time.
 * settings_file_text and settings_to_json_value both go through it, the second parsing the text
 * back into a tree. strip_device_local_keys and carry_device_local_keys work on such trees alone.
 */
#include "app/settings/settings_json.hpp"

#include "app/settings/type_traits.hpp"

#include <cmath>
#include <type_traits>

namespace gustline {
namespace {

using base::json::Writer;

template <class T>
concept HasFields = requires(const T& t) {
  for_each_field(t, [](std::string_view, const auto&) {});
};
template <class T>
concept Newtype = requires(const T& t) {
  T::payload(t);
};
template <class T>
concept Enumeration = std::is_enum_v<T>;

// Declared ahead because put_fields and put_alternative call it for nested members, and it calls
// them in turn. Argument-dependent lookup alone would not find it for a std::string or a bool.
template <class T>
void put(Writer& w, const T& v);

template <class R>
void put_fields(Writer& w, const R& r) {
  w.begin_object();
  for_each_field(r, [&w](std::string_view key, const auto& member) {
    w.key(key);
    put(w, member);
  });
  w.end_object();
}

// One alternative of an externally tagged enumeration: a bare name, or a
// one-member object from the name to the variant's data.
template <class A>
void put_alternative(Writer& w, const A& a) {
  // Tested before the concepts, so this alternative gets a two-element array under its name, the
  // moment first and srv second, whichever concept it also meets.
  if constexpr (std::is_same_v<A, palette_action::SetMoment>) {
    w.begin_object();
    w.key(A::kName);
    w.begin_array();
    put(w, a.moment);
    put(w, a.srv);
    w.end_array();
    w.end_object();
  } else if constexpr (Newtype<A>) {
    w.begin_object();
    w.key(A::kName);
    put(w, A::payload(a));
    w.end_object();
  } else if constexpr (HasFields<A>) {
    w.begin_object();
    w.key(A::kName);
    put_fields(w, a);
    w.end_object();
  } else {
    w.string(A::kName);
  }
}

template <class T>
void put(Writer& w, const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    w.string(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    // C++ counts bool as an unsigned integral type, so this test must come before the integer
    // ones; after them, true would go to the u64 branch as 1.
    w.boolean(v);
  } else if constexpr (std::is_same_v<T, float>) {
    w.f32(v);
  } else if constexpr (std::is_same_v<T, double>) {
    w.f64(v);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    w.u64(v);
  } else if constexpr (std::is_integral_v<T>) {
    w.i64(v);
  } else if constexpr (Enumeration<T>) {
    w.string(variant_name(v));
  } else if constexpr (IsOptional<T>::value) {
    if (v)
      put(w, *v);
    else
      w.null();
  } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
    w.begin_array();
    for (const auto& e : v) put(w, e);
    w.end_array();
  } else if constexpr (IsPair<T>::value) {
    w.begin_array();
    put(w, v.first);
    put(w, v.second);
    w.end_array();
  } else if constexpr (std::is_same_v<T, StringMap>) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      w.string(e);
    }
    w.end_object();
  } else if constexpr (std::is_same_v<T, FieldOpacity>) {
    w.begin_object();
    for (const auto& [kind, opacity] : v) {
      w.key(variant_name(kind));
      w.f32(opacity);
    }
    w.end_object();
  } else if constexpr (IsVariant<T>::value) {
    std::visit([&w](const auto& a) { put_alternative(w, a); }, v);
  } else {
    // Depends on T, so it fires only for a member type that no branch above takes: such a type
    // stops the build.
    static_assert(HasFields<T>, "no JSON form for this type");
    put_fields(w, v);
  }
}

bool finite(double d) {
  return std::isfinite(d);
}

template <class C, class P>
void drop_if(C& c, P pred) {
  std::erase_if(c, pred);
}

// An emptied optional is written by put as null.
void finite_threshold(std::optional<double>& t) {
  if (t && !finite(*t)) t.reset();
}

void finite_view(std::optional<StartView>& v) {
  if (v && !(finite(v->x) && finite(v->y) && finite(v->zoom))) v.reset();
}

template <class T>
void finite_or_default(T& value, T def) {
  if (!std::isfinite(value)) value = def;
}

}  // namespace

// Works on a copy, so the caller's record stays as it was. Of three markers, one with a NaN
// latitude, two are left; a bad ring point leaves its polygon in the list, with an empty ring if
// no point was finite.
Settings with_finite_numbers(const Settings& in) {
  Settings s = in;
  drop_if(s.placefiles, [](const PlacefileConfig& p) { return !finite(p.opacity); });
  drop_if(s.markers,
          [](const Marker& m) { return !(finite(m.lat) && finite(m.lon) && finite(m.alert_radius_mi)); });
  drop_if(s.bookmarks, [](const Bookmark& b) { return !(finite(b.x) && finite(b.y) && finite(b.zoom)); });
  for (AlertPolygon& z : s.alert_polygons)
    drop_if(z.ring, [](const LonLat& p) { return !(finite(p[0]) && finite(p[1])); });
  for (AlertRule& r : s.alert_rules) {
    finite_threshold(r.threshold);
    for (RuleCondition& c : r.conditions) finite_threshold(c.threshold);
  }
  for (Workspace& w : s.workspaces) {
    // A bad position or zoom costs the whole pane; a bad threshold costs a kept pane just that
    // pair.
    drop_if(w.panes, [](const PaneSnap& p) { return !(finite(p.lon) && finite(p.lat) && finite(p.zoom)); });
    for (PaneSnap& p : w.panes)
      drop_if(p.thresholds, [](const std::pair<dezova::Moment, float>& t) { return !finite(t.second); });
  }
  std::erase_if(s.field_opacity, [](const auto& e) { return !finite(e.second); });
  finite_view(s.start_view);
  finite_view(s.last_view);
  const DetectorTuning def;
  finite_or_default(s.detectors.tbss_core_dbz, def.tbss_core_dbz);
  finite_or_default(s.detectors.zdr_min_db, def.zdr_min_db);
  finite_or_default(s.detectors.zdr_min_depth_km, def.zdr_min_depth_km);
  finite_or_default(s.detectors.glm_fed_cell_deg, def.glm_fed_cell_deg);
  return s;
}

void write_settings_json(const Settings& in, Writer& w) {
  const Settings s = with_finite_numbers(in);
  w.begin_object();
  for_each_settings_field(s, [&w, &s](const SettingsField& field, const auto& member) {
    // Members differ in type, so web_files is recognised by its address, compared as const void*.
    // This works because the walk and the test use the same copy s. An empty web_files leaves its
    // key out altogether.
    if (&member == static_cast<const void*>(&s.web_files) && s.web_files.empty()) return;
    w.key(field.key);
    put(w, member);
  });
  w.end_object();
}

std::string settings_file_text(const Settings& s) {
  std::string out;
  Writer w(out, Writer::Style::Pretty);
  write_settings_json(s, w);
  return out;
}

base::Result<base::json::Value> settings_to_json_value(const Settings& s) {
  // The value is the compact text with 32-bit floats at their exact 64-bit
  // value, read back into a tree: both forms have the same keys and shapes
  // by construction, and the tree sorts the members.
  std::string text;
  Writer w(text);
  // Has to be set before the writing starts. A float 0.1 then reaches the tree as
  // 0.10000000149011612, not as 0.1.
  w.widen_f32(true);
  write_settings_json(s, w);
  auto v = base::json::parse_document(text);
  if (!v) return base::fail(v.error().text());
  return std::move(*v);
}

base::json::Value strip_device_local_keys(const base::json::Value& v) {
  base::json::Value copy = v;
  if (auto* o = copy.as_object())
    for (std::string_view key : DEVICE_LOCAL_KEYS)
      if (auto it = o->find(key); it != o->end()) o->erase(it);
  return copy;
}

base::Result<base::json::Value> carry_device_local_keys(const base::json::Value& current,
                                                        base::json::Value pulled) {
  const auto* cur = current.as_object();
  auto* out = pulled.as_object();
  if (!cur || !out) return base::fail("synced settings are not an object");
  for (std::string_view key : DEVICE_LOCAL_KEYS) {
    // With a and b both device-local, current {a: 1} and pulled {a: 2, b: 3} give {a: 1}. Without
    // the erase, another machine's b would pass for this one's.
    if (const auto it = cur->find(key); it != cur->end())
      out->insert_or_assign(std::string(key), it->second);
    else if (const auto gone = out->find(key); gone != out->end())
      out->erase(gone);
  }
  return pulled;
}

}  // namespace gustline
