#pragma once
// The forgiving match of typed text against a row's label: the typed
// characters must occur in the label in order, not necessarily adjacent, case
// ignored, spaces in the query skipped; the score counts the label characters
// skipped over (lower is better).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gustline {

struct SearchMatch {
  bool matched = false;
  std::size_t score = 0;
  friend bool operator==(const SearchMatch&, const SearchMatch&) = default;
};

SearchMatch label_matches_search_query(std::string_view query, std::string_view label);

// Every word of the query (split at spaces) begins a word of the text (split
// at what is neither letter nor digit), case ignored; false for a query of
// no words.
bool words_begin_words(std::string_view query, std::string_view text);

// The text's characters lower-cased (one may become several), as scalar values.
std::vector<char32_t> lowercase_scalars(std::string_view text);
// The text upper-cased, as UTF-8.
std::string uppercase_text(std::string_view text);

}  // namespace gustline
