/*
 * Turns map features into JSON and back through a reader and a writer. Each record has a table of
 * its fields, and the reading callbacks receive a field's index in that table, so the table order,
 * the callback indexes and the order of the array form all have to agree. The list reader calls
 * the feature reader, which calls the alert reader, which calls the motion reader; a failure at
 * any depth is passed up and ends the whole read. The writers nest in the same way.
 */
#include "dezova/features/geo_feature_json.hpp"

#include <array>

namespace dezova {

namespace bjson = base::json;

namespace {

// Indexed by the numeric value of FeatureKind, so this order has to match the enum's declaration;
// ProbSevere, for instance, is 7 in both. The names are also the stored JSON text, so renaming one
// makes lists written earlier unreadable.
constexpr std::array<std::string_view, 11> kKindNames = {
    "Warning", "Watch",      "WatchBox",     "Statement", "Advisory", "MesoDiscussion",
    "Outlook", "ProbSevere", "TropicalCone", "Sigmet",    "Tfr",
};

constexpr bjson::FieldSpec kMotionFields[] = {{"deg", true}, {"kt", true}, {"points", true}};
constexpr bjson::RecordShape kMotionShape{"StormMotion", kMotionFields};

// The flag marks a field that an object has to contain; the false ones match the std::optional
// members of AlertInfo. read_alert_info addresses the rows by position: 0 to 5 are plain texts, 6
// the expiry, 7 the hail size, 8 to 11 optional texts, 12 the motion and 13 vtec.
constexpr bjson::FieldSpec kAlertFields[] = {
    {"id", true},
    {"event", true},
    {"headline", true},
    {"area", true},
    {"description", true},
    {"instruction", true},
    {"expires", false},
    {"max_hail_in", false},
    {"max_wind", false},
    {"tornado_detection", false},
    {"damage_threat", false},
    {"source", false},
    {"motion", false},
    {"vtec", false},
};
constexpr bjson::RecordShape kAlertShape{"AlertInfo", kAlertFields};

constexpr bjson::FieldSpec kFeatureFields[] = {
    {"rings", true}, {"fill", true},   {"stroke", true}, {"kind", true},
    {"title", true}, {"detail", true}, {"alert", false},
};
constexpr bjson::RecordShape kFeatureShape{"GeoFeature", kFeatureFields};

// Reads a record and, in the positional form, requires at least `min_elements`:
// optional fields may be left out of an object, not off the end of an array
// (an AlertInfo array alone may stop before its last element).
template <class F>
bjson::Status read_shaped(bjson::Reader& r, const bjson::RecordShape& shape, std::size_t min_elements,
                          F&& field) {
  // The form has to be noted before read_record consumes the opening bracket, because the length
  // check below applies to arrays only.
  const auto c = r.peek_ws();
  const bool positional = c && *c == '[';
  std::size_t count = 0;
  auto s = bjson::read_record(r, shape, [&](std::size_t i, bjson::Reader& rd) -> bjson::Status {
    // Highest index seen plus one, which for an array is the number of elements read.
    count = std::max(count, i + 1);
    return field(i, rd);
  });
  if (!s) return s;
  // With a minimum of 13, an alert array of 12 elements fails here, while one of 13 passes and
  // leaves vtec empty.
  if (positional && count < min_elements) {
    return bjson::fail(r.locate(bjson::invalid_length(count, shape.positional())));
  }
  return {};
}

bjson::Status read_point(bjson::Reader& r, GeoPoint& p) {
  static constexpr bjson::FieldSpec kPair[] = {{"0", true}, {"1", true}};
  static constexpr bjson::RecordShape kPairShape{"point", kPair, "a tuple of size 2", "a tuple of size 2"};
  const auto c = r.peek_ws();
  // Only the array form is wanted for a point, so an object is turned away before read_record sees
  // it. At the end of the input c is empty and read_record is left to report that.
  if (c && *c != '[') return bjson::fail(r.invalid_type_here("a tuple of size 2"));
  return bjson::read_record(r, kPairShape, [&](std::size_t i, bjson::Reader& rd) -> bjson::Status {
    auto v = rd.read_f64();
    if (!v) return bjson::fail(std::move(v.error()));
    (i == 0 ? p.first : p.second) = *v;
    return {};
  });
}

bjson::Status read_points(bjson::Reader& r, std::vector<GeoPoint>& out) {
  return bjson::read_list(r, [&](bjson::Reader& rd) -> bjson::Status {
    GeoPoint p;
    if (auto s = read_point(rd, p); !s) return s;
    // Points read before a failure stay in out; the callers fill a local ring or record, which
    // they then discard.
    out.push_back(p);
    return {};
  });
}

bjson::Status read_rgba(bjson::Reader& r, Rgba& out) {
  const auto c = r.peek_ws();
  if (!c) return bjson::fail(r.error_at_next(bjson::ErrorKind::EofWhileParsingValue));
  if (*c != '[') return bjson::fail(r.invalid_type_here("an array of length 4"));
  return r.read_array([&](bjson::Reader& rd) -> bjson::Status {
    bool first = true;
    for (std::size_t i = 0;; ++i) {
      auto more = rd.next_element(first);
      if (!more) return bjson::fail(std::move(more.error()));
      if (!*more) {
        if (i == 4) return {};
        return bjson::fail(bjson::invalid_length(i, "an array of length 4"));
      }
      // Checked before the write, as out[4] would lie past the end of the array. Three elements
      // fail above with their count, and a fifth fails here without being read.
      if (i == 4) return bjson::fail(bjson::invalid_length(5, "fewer elements in array"));
      auto v = rd.read_unsigned(255, "u8");
      if (!v) return bjson::fail(std::move(v.error()));
      out[i] = static_cast<std::uint8_t>(*v);
    }
  });
}

bjson::Status read_kind(bjson::Reader& r, FeatureKind& out) {
  const auto c = r.peek_ws();
  if (!c || *c != '"') return bjson::fail(r.invalid_type_here("variant identifier"));
  std::string scratch;
  auto name = r.read_str(scratch);
  if (!name) return bjson::fail(std::move(name.error()));
  // The position of the matching name is the enum value. Matching is exact, so "warning" in lower
  // case is refused as an unknown variant.
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == *name) {
      out = static_cast<FeatureKind>(i);
      return {};
    }
  }
  return bjson::fail(r.locate(bjson::unknown_variant(*name, kKindNames)));
}

bjson::Status read_text(bjson::Reader& r, std::string& out) {
  auto s = r.read_string();
  if (!s) return bjson::fail(std::move(s.error()));
  out = std::move(*s);
  return {};
}

// Reads null as absent, anything else through `read`.
template <class T, class F>
bjson::Status read_optional(bjson::Reader& r, std::optional<T>& out, F&& read) {
  auto is_null = r.read_null();
  if (!is_null) return bjson::fail(std::move(is_null.error()));
  if (*is_null) {
    out.reset();
    return {};
  }
  // The value is built apart and assigned only after read succeeds, so a failure leaves out as it
  // was.
  T v{};
  if (auto s = read(r, v); !s) return s;
  out = std::move(v);
  return {};
}

void write_point(bjson::Writer& w, const GeoPoint& p) {
  w.begin_array();
  w.f64(p.first);
  w.f64(p.second);
  w.end_array();
}

void write_rgba(bjson::Writer& w, const Rgba& c) {
  w.begin_array();
  for (auto v : c) w.u64(v);
  w.end_array();
}

// Absence is written as null, not by leaving out the key, and read_optional turns null back into
// absence.
void write_optional_text(bjson::Writer& w, const std::optional<std::string>& s) {
  if (s) w.string(*s);
  else w.null();
}

}  // namespace

// There is no bounds check: kind has to be one of the declared enumerators, or the index runs past
// the table.
std::string_view feature_kind_name(FeatureKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<FeatureKind> feature_kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i)
    if (kKindNames[i] == name) return static_cast<FeatureKind>(i);
  return std::nullopt;
}

void write_storm_motion(bjson::Writer& w, const StormMotion& m) {
  w.begin_object();
  w.key("deg");
  w.f32(m.deg);
  w.key("kt");
  w.f32(m.kt);
  w.key("points");
  w.begin_array();
  for (const auto& p : m.points) write_point(w, p);
  w.end_array();
  w.end_object();
}

// The keys are literals here and have to be spelled as in kAlertFields, since the reader matches
// an object's keys against that table.
void write_alert_info(bjson::Writer& w, const AlertInfo& a) {
  w.begin_object();
  w.key("id");
  w.string(a.id);
  w.key("event");
  w.string(a.event);
  w.key("headline");
  w.string(a.headline);
  w.key("area");
  w.string(a.area);
  w.key("description");
  w.string(a.description);
  w.key("instruction");
  w.string(a.instruction);
  w.key("expires");
  // The strict RFC 3339 parser in read_alert_info has to accept this text for an expiry to survive
  // a round trip.
  if (a.expires)
    w.string(base::format_rfc3339_precise(*a.expires));
  else w.null();
  w.key("max_hail_in");
  if (a.max_hail_in) w.f32(*a.max_hail_in);
  else w.null();
  w.key("max_wind");
  write_optional_text(w, a.max_wind);
  w.key("tornado_detection");
  write_optional_text(w, a.tornado_detection);
  w.key("damage_threat");
  write_optional_text(w, a.damage_threat);
  w.key("source");
  write_optional_text(w, a.source);
  w.key("motion");
  if (a.motion) write_storm_motion(w, *a.motion);
  else w.null();
  w.key("vtec");
  write_optional_text(w, a.vtec);
  w.end_object();
}

void write_geo_feature(bjson::Writer& w, const GeoFeature& f) {
  w.begin_object();
  w.key("rings");
  w.begin_array();
  // Ring order carries meaning, the outer boundary first and then the holes, so the rings are
  // written as stored.
  for (const auto& ring : f.rings) {
    w.begin_array();
    for (const auto& p : ring) write_point(w, p);
    w.end_array();
  }
  w.end_array();
  w.key("fill");
  write_rgba(w, f.fill);
  w.key("stroke");
  write_rgba(w, f.stroke);
  w.key("kind");
  w.string(feature_kind_name(f.kind));
  w.key("title");
  w.string(f.title);
  w.key("detail");
  w.string(f.detail);
  w.key("alert");
  if (f.alert) write_alert_info(w, *f.alert);
  else w.null();
  w.end_object();
}

bjson::Expected<StormMotion> read_storm_motion(bjson::Reader& r) {
  StormMotion m;
  // All three fields are required in both forms. Index 2 is the point list; 0 and 1 share the
  // float reader below.
  auto s = read_shaped(r, kMotionShape, 3, [&](std::size_t i, bjson::Reader& rd) -> bjson::Status {
    if (i == 2) return read_points(rd, m.points);
    auto v = rd.read_f32();
    if (!v) return bjson::fail(std::move(v.error()));
    (i == 0 ? m.deg : m.kt) = *v;
    return {};
  });
  if (!s) return bjson::fail(std::move(s.error()));
  return m;
}

bjson::Expected<AlertInfo> read_alert_info(bjson::Reader& r) {
  AlertInfo a;
  // These pointers lead into a, so they hold only while a stays in place; read_shaped has finished
  // with them before a is returned.
  std::string* texts[] = {&a.id, &a.event, &a.headline, &a.area, &a.description, &a.instruction};
  std::optional<std::string>* optional_texts[] = {&a.max_wind, &a.tornado_detection, &a.damage_threat, &a.source};
  auto s = read_shaped(r, kAlertShape, 13, [&](std::size_t i, bjson::Reader& rd) -> bjson::Status {
    if (i < 6) return read_text(rd, *texts[i]);
    switch (i) {
      case 6:
        return read_optional(rd, a.expires, [](bjson::Reader& x, UtcTime& t) -> bjson::Status {
          std::string text;
          if (auto st = read_text(x, text); !st) return st;
          auto parsed = base::parse_rfc3339_strict(text);
          // A text that is no valid time fails the whole record instead of leaving the expiry
          // empty.
          if (!parsed) return bjson::fail(x.locate(bjson::custom_error(parsed.error())));
          t = *parsed;
          return {};
        });
      case 7:
        return read_optional(rd, a.max_hail_in, [](bjson::Reader& x, float& f) -> bjson::Status {
          auto v = x.read_f32();
          if (!v) return bjson::fail(std::move(v.error()));
          f = *v;
          return {};
        });
      case 12:
        return read_optional(rd, a.motion, [](bjson::Reader& x, StormMotion& m) -> bjson::Status {
          auto v = read_storm_motion(x);
          if (!v) return bjson::fail(std::move(v.error()));
          m = std::move(*v);
          return {};
        });
      case 13:
        return read_optional(rd, a.vtec, read_text);
      default:
        // Indexes 8 to 11 arrive here, so index 9 picks optional_texts[1], which is
        // tornado_detection. A row inserted earlier in kAlertFields shifts this offset and the
        // cases above.
        return read_optional(rd, *optional_texts[i - 8], read_text);
    }
  });
  if (!s) return bjson::fail(std::move(s.error()));
  return a;
}

bjson::Expected<GeoFeature> read_geo_feature(bjson::Reader& r) {
  GeoFeature f;
  // A minimum of 7 makes the alert element compulsory in an array, where it may be null; in an
  // object the key may be missing.
  auto s = read_shaped(r, kFeatureShape, 7, [&](std::size_t i, bjson::Reader& rd) -> bjson::Status {
    switch (i) {
      case 0:
        return bjson::read_list(rd, [&](bjson::Reader& x) -> bjson::Status {
          Ring ring;
          if (auto st = read_points(x, ring); !st) return st;
          f.rings.push_back(std::move(ring));
          return {};
        });
      case 1:
        return read_rgba(rd, f.fill);
      case 2:
        return read_rgba(rd, f.stroke);
      case 3:
        return read_kind(rd, f.kind);
      case 4:
        return read_text(rd, f.title);
      case 5:
        return read_text(rd, f.detail);
      default:
        return read_optional(rd, f.alert, [](bjson::Reader& x, AlertInfo& a) -> bjson::Status {
          auto v = read_alert_info(x);
          if (!v) return bjson::fail(std::move(v.error()));
          a = std::move(*v);
          return {};
        });
    }
  });
  if (!s) return bjson::fail(std::move(s.error()));
  return f;
}

std::string geo_features_to_json(const std::vector<GeoFeature>& features) {
  std::string out;
  bjson::Writer w(out);
  w.begin_array();
  for (const auto& f : features) write_geo_feature(w, f);
  w.end_array();
  return out;
}

base::Result<std::vector<GeoFeature>> geo_features_from_json(std::string_view text) {
  bjson::Reader r(text);
  std::vector<GeoFeature> out;
  auto s = bjson::read_list(r, [&](bjson::Reader& rd) -> bjson::Status {
    auto f = read_geo_feature(rd);
    // One unreadable feature fails the whole list; no partial result is returned.
    if (!f) return bjson::fail(std::move(f.error()));
    out.push_back(std::move(*f));
    return {};
  });
  // Text after the closing bracket is an error too, looked for only once the list itself has been
  // read, so that the first error is the one reported.
  if (s) s = r.end_document();
  if (!s) return base::fail(s.error().text());
  return out;
}

}  // namespace dezova
