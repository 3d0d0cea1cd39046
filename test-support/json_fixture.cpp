/*
 * Parses fixture JSON and walks it through JsonLook, a pointer to a value paired with the
 * slash-separated path that led there. Each step down extends the path, and a failed lookup or
 * kind check goes to fail(), which puts that path in the exception.
 */
#include "test-support/json_fixture.hpp"

#include <stdexcept>

#include <fmt/core.h>

#include "base/fs.hpp"

namespace test_support {

base::json::Value parse_json_fixture(std::string_view text, std::string_view name) {
  auto v = base::json::parse_document(text);
  if (!v) throw std::runtime_error(fmt::format("{} is no JSON document: {}", name, v.error().text()));
  return std::move(*v);
}

base::json::Value read_json_fixture(const std::filesystem::path& file) {
  auto text = base::read_build_tree_file(file);
  if (!text) throw std::runtime_error(fmt::format("cannot read {}: {}", file.string(), text.error()));
  return parse_json_fixture(*text, file.string());
}

// Never returns, so callers may use the checked pointer or value right after the test.
void JsonLook::fail(std::string_view what) const {
  throw std::runtime_error(fmt::format("JSON fixture at '{}': {}", where_, what));
}

// From a root with an empty path, ["poll"][2] is reported as "/poll/2".
JsonLook JsonLook::operator[](std::string_view key) const {
  if (!v_->is_object()) fail(fmt::format("no object to find '{}' in", key));
  const base::json::Value* m = v_->find(key);
  if (!m) fail(fmt::format("no member '{}'", key));
  return JsonLook(*m, fmt::format("{}/{}", where_, key));
}

JsonLook JsonLook::operator[](std::size_t index) const {
  const auto* a = v_->as_array();
  if (!a) fail(fmt::format("no array to take element {} of", index));
  if (index >= a->size()) fail(fmt::format("element {} of {}", index, a->size()));
  return JsonLook((*a)[index], fmt::format("{}/{}", where_, index));
}

std::size_t JsonLook::size() const {
  if (const auto* a = v_->as_array()) return a->size();
  if (const auto* o = v_->as_object()) return o->size();
  fail("neither array nor object");
}

std::vector<JsonLook> JsonLook::elements() const {
  const auto* a = v_->as_array();
  if (!a) fail("not an array");
  std::vector<JsonLook> out;
  // Going through operator[] gives each element its own indexed path.
  for (std::size_t i = 0; i < a->size(); ++i) out.push_back((*this)[i]);
  return out;
}

std::vector<std::pair<std::string, JsonLook>> JsonLook::members() const {
  const auto* o = v_->as_object();
  if (!o) fail("not an object");
  std::vector<std::pair<std::string, JsonLook>> out;
  // Bound by reference on purpose: JsonLook keeps the address of v, which must lie in the document
  // and not in a loop copy.
  for (const auto& [k, v] : *o) out.emplace_back(k, JsonLook(v, fmt::format("{}/{}", where_, k)));
  return out;
}

std::string JsonLook::str() const {
  const auto s = v_->string();
  if (!s) fail("not a string");
  return std::string(*s);
}

double JsonLook::number() const {
  const auto n = v_->number();
  if (!n) fail("not a number");
  return *n;
}

// Tests the stored kind and converts nothing, so a negative number throws.
std::uint64_t JsonLook::u64() const {
  const auto* n = v_->as_number();
  if (!n || n->kind != base::json::Number::Kind::U64) fail("not a whole number of zero or more");
  return n->u;
}

std::int64_t JsonLook::i64() const {
  const auto i = v_->integer();
  if (!i) fail("not a whole number of 64 bits");
  return *i;
}

// One element of another kind fails the whole call, and the message carries its index.
std::vector<std::string> JsonLook::strings() const {
  std::vector<std::string> out;
  for (const JsonLook& e : elements()) out.push_back(e.str());
  return out;
}

std::vector<std::uint64_t> JsonLook::u64s() const {
  std::vector<std::uint64_t> out;
  for (const JsonLook& e : elements()) out.push_back(e.u64());
  return out;
}

std::vector<std::string> glm_poll_keys(const std::filesystem::path& fixtures) {
  // Held in a local because JsonLook only points into it; strings() copies the keys, so the result
  // outlives the document.
  const auto expected = read_json_fixture(fixtures / "expected.json");
  return JsonLook(expected)["poll"].strings();
}

}  // namespace test_support
