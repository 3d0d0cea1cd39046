#pragma once
// The JSON that fixture scripts write beside their files (what a reference
// tool read from them, the keys to serve), as cases look at it: a missing
// member, an index past the end or a value of another kind throws, naming
// the place, so a case whose fixture changed shape fails instead of
// comparing against a default.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_value.hpp"

namespace test_support {

// The document in `text` (`name` says where it came from in a failure).
base::json::Value parse_json_fixture(std::string_view text, std::string_view name = "fixture");
base::json::Value read_json_fixture(const std::filesystem::path& file);

// A place in a document; the document must outlive it.
class JsonLook {
 public:
  explicit JsonLook(const base::json::Value& v, std::string where = "") : v_(&v), where_(std::move(where)) {}

  JsonLook operator[](std::string_view key) const;
  JsonLook operator[](std::size_t index) const;
  // The elements of an array or the members of an object.
  std::size_t size() const;
  std::vector<JsonLook> elements() const;
  // In key order.
  std::vector<std::pair<std::string, JsonLook>> members() const;

  std::string str() const;
  double number() const;
  std::uint64_t u64() const;
  std::int64_t i64() const;
  std::vector<std::string> strings() const;
  std::vector<std::uint64_t> u64s() const;

  const base::json::Value& value() const { return *v_; }
  const std::string& where() const { return where_; }

 private:
  [[noreturn]] void fail(std::string_view what) const;

  const base::json::Value* v_;
  std::string where_;
};

// The object store keys of the GLM fixture's polls, in poll order
// (expected.json's "poll" in the generated "glm" folder).
std::vector<std::string> glm_poll_keys(const std::filesystem::path& fixtures);

}  // namespace test_support
