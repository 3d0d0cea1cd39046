// Tile URL templates and the joining of tessellated geometry blocks.

#include "app/tasks/url_template.hpp"

#include <gtest/gtest.h>

#include "app/tasks/geometry_append.hpp"

namespace gustline {
namespace {

// Pins down the text replacement behind tile URLs, the filling of their placeholders, and the
// joining of geometry blocks, where appended indices are shifted to follow their vertices.
TEST(ReplaceAllText, NonOverlappingFromTheLeft) {
  EXPECT_EQ(replace_all_text("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(replace_all_text("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replace_all_text("{z}/{z}", "{z}", "{z}{z}"), "{z}{z}/{z}{z}");  // replacements are not rescanned
  EXPECT_EQ(replace_all_text("abc", "", "x"), "abc");
  EXPECT_EQ(replace_all_text("", "a", "x"), "");
}

TEST(TileUrlTemplate, PlaceholdersFilledInOrder) {
  EXPECT_EQ(expand_tile_url_template("https://t/{z}/{x}/{y}.png", 7, 35, 50), "https://t/7/35/50.png");
  EXPECT_EQ(expand_tile_url_template("{y}-{y}", 0, 0, 9), "9-9");
  // Placeholders other than z, x and y stay as they are, here {s} and {r}. The x is the largest
  // unsigned 32-bit number, which must not turn negative.
  EXPECT_EQ(expand_tile_url_template("https://{s}.t/{z}/{x}/{y}{r}", 0, 4294967295u, 1),
            "https://{s}.t/0/4294967295/1{r}");
}

TEST(AppendVertexRecords, IndicesFollowTheirVertices) {
  // Ten vertices are there already, so the new indices 0, 1, 2 become 10, 11, 12.
  std::vector<int> v(10, 7);
  std::vector<std::uint32_t> idx = {0, 1, 2};
  std::vector<int> sv = {1, 2, 3};
  std::vector<std::uint32_t> si = {0, 1, 2};
  append_vertex_records(v, idx, std::move(sv), std::move(si));
  EXPECT_EQ(v.size(), 13u);
  EXPECT_EQ(v[10], 1);
  EXPECT_EQ(idx, (std::vector<std::uint32_t>{0, 1, 2, 10, 11, 12}));
  EXPECT_TRUE(sv.empty());
  EXPECT_TRUE(si.empty());

  std::vector<int> empty_v;
  std::vector<std::uint32_t> empty_i;
  // With no vertices before them the shift is 0, and the order of the indices is kept.
  append_vertex_records(empty_v, empty_i, std::vector<int>{5, 6, 7}, std::vector<std::uint32_t>{2, 1, 0});
  EXPECT_EQ(empty_i, (std::vector<std::uint32_t>{2, 1, 0}));
  append_vertex_records(v, idx, std::vector<int>{}, std::vector<std::uint32_t>{});
  EXPECT_EQ(v.size(), 13u);
  EXPECT_EQ(idx.size(), 6u);
}

}  // namespace
}  // namespace gustline
