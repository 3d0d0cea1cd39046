#pragma once
// Small records of the cloud services and state files read straight from
// their text: each field into its member, in the shape's order.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json_reader.hpp"
#include "base/result.hpp"

namespace gustline::sync_json {

inline base::json::Status read_into(base::json::Reader& r, std::string& out) {
  auto v = r.read_string();
  if (!v) return base::json::fail(std::move(v.error()));
  out = std::move(*v);
  return {};
}

inline base::json::Status read_into(base::json::Reader& r, std::int64_t& out) {
  auto v = r.read_i64();
  if (!v) return base::json::fail(std::move(v.error()));
  out = *v;
  return {};
}

inline base::json::Status read_into(base::json::Reader& r, std::uint64_t& out) {
  auto v = r.read_unsigned(UINT64_MAX, "u64");
  if (!v) return base::json::fail(std::move(v.error()));
  out = *v;
  return {};
}

// A whole text holding one record; `members` are its fields in the shape's
// order. The error is the reader's text.
template <class... M>
base::Status read_record_text(std::string_view text, const base::json::RecordShape& shape, M&... members) {
  base::json::Reader r(text);
  auto fields = std::tie(members...);
  auto s = base::json::read_record(r, shape, [&](std::size_t i, base::json::Reader& rd) {
    base::json::Status got;
    std::size_t k = 0;
    std::apply([&](auto&... m) { ((k++ == i ? (void)(got = read_into(rd, m)) : void()), ...); }, fields);
    return got;
  });
  if (s) s = r.end_document();
  if (!s) return base::fail(s.error().text());
  return {};
}

}  // namespace gustline::sync_json
