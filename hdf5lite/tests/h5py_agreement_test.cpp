// Every generated layout and the real ODIM files read as h5py reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hdf5lite/read.hpp"
#include "hdf5lite/tests/fixtures.hpp"
#include "test-support/data.hpp"

namespace {

using namespace hdf5lite;
using hdf5lite_test::expected;

// Throws because ASSERT macros work only in functions returning void; gtest reports the exception
// as a failure of the running test.
Hdf5File open_or_fail(const std::filesystem::path& path) {
  auto f = open_hdf5_file(hdf5lite_test::read_bytes(path));
  if (!f) throw std::runtime_error(path.string() + ": " + fmt_hdf5lite_error(f.error()));
  return std::move(*f);
}

// Attributes h5py reads that this reader leaves out by design.
bool reader_skips(const std::string& name) {
  // Matches by name alone, on whatever object the attribute sits.
  return name == "be_int";
}

// Compares one file with its entry in expected.json: group members, then attributes, then
// datasets. A failed ASSERT leaves only this function, so the calling test goes on after it.
void check_against_h5py(const Hdf5File& file, const test_support::JsonLook& entry) {
  for (const auto& [path, names] : entry["groups"].members()) {
    auto ours = list_group_members(file, path);
    ASSERT_TRUE(ours) << path << ": " << fmt_hdf5lite_error(ours.error());
    EXPECT_EQ(*ours, names.strings()) << "group " << path;
  }
  for (const auto& [path, attrs] : entry["attrs"].members()) {
    auto ours = read_hdf5_attributes(file, path);
    ASSERT_TRUE(ours) << path << ": " << fmt_hdf5lite_error(ours.error());
    std::size_t compared = 0;
    for (const auto& [name, value] : attrs.members()) {
      if (reader_skips(name)) {
        // A skipped attribute must really be absent; if the reader began to return it, this would
        // fail and the skip list would need to change.
        EXPECT_FALSE(ours->contains(name)) << path << "@" << name;
        continue;
      }
      ++compared;
      if (value.value().is_string()) {
        // text_of gives nothing for a number, and number_of nothing for text, so a value of the
        // wrong kind fails here as well as a wrong value.
        EXPECT_EQ(text_of(*ours, name), value.str()) << path << "@" << name;
      } else {
        EXPECT_EQ(number_of(*ours, name), value.number()) << path << "@" << name;
      }
    }
    // The loop above looks only at names h5py knows. Equal counts also rule out extra attributes
    // that only this reader returns.
    EXPECT_EQ(ours->size(), compared) << "attributes of " << path;
  }
  for (const auto& [path, ds] : entry["datasets"].members()) {
    auto info = read_dataset_info(file, path);
    ASSERT_TRUE(info) << path << ": " << fmt_hdf5lite_error(info.error());
    EXPECT_EQ(info->dims, ds["dims"].u64s()) << path;
    auto values = read_hdf5_dataset_data(file, path);
    ASSERT_TRUE(values) << path << ": " << fmt_hdf5lite_error(values.error());
    const auto raw = hdf5lite_test::read_f64(ds["raw"].str());
    ASSERT_EQ(values->size(), raw.size()) << path;
    // The dump holds stored numbers, so packing is applied here to get the expected ones. The
    // defaults 1 and 0 leave a dataset without packing unchanged.
    const double scale = info->scale_factor.value_or(1), offset = info->add_offset.value_or(0);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // The fill is matched on the stored number, before scaling, because a scaled value could
      // differ from it or equal it by chance.
      const bool is_fill = info->fill && raw[i] == *info->fill;
      const double want = is_fill ? NAN : raw[i] * scale + offset;
      const double got = (*values)[i];
      // NaN equals nothing, so a wanted NaN is tested with isnan. The counter goes up only on a
      // mismatch, since && stops before it otherwise; the first five are printed and the rest only
      // counted.
      if (!(std::isnan(want) ? std::isnan(got) : got == want) && mismatches++ < 5)
        ADD_FAILURE() << path << "[" << i << "]: got " << got << ", h5py " << want;
    }
    EXPECT_EQ(mismatches, 0u) << path;
  }
}

// Runs once for each file name in the list below.
class GeneratedLayout : public testing::TestWithParam<std::string> {};

TEST_P(GeneratedLayout, ReadsAsH5pyDoes) {
  const auto entry = expected()[GetParam()];
  check_against_h5py(open_or_fail(hdf5lite_test::fixture_path(GetParam())), entry);
}

INSTANTIATE_TEST_SUITE_P(H5py, GeneratedLayout,
                         testing::Values("earliest.h5", "small_k.h5", "v108.h5", "fill.h5", "szip.h5",
                                         "offsets4.h5", "offsets2.h5", "offsets4_v2.h5", "offsets2_v2.h5"),
                         [](const auto& info) {
                           // A test name may hold only letters, digits and underscores, so the
                           // part from the dot on is cut: "small_k.h5" becomes "small_k".
                           auto n = info.param;
                           return n.substr(0, n.find('.'));
                         });

TEST(RealOdim, BothFilesReadAsH5pyDoes) {
  for (const char* name : {"T_PAZA63_C_LFPW_20230420065041.h5", "T_PAZB63_C_LFPW_20230420065125.h5"}) {
    GUSTLINE_REQUIRE_DATA(path, std::string("odim/") + name);
    SCOPED_TRACE(name);
    const auto file = open_or_fail(path);
    // The version is the byte right after the 8-byte signature.
    EXPECT_EQ(file.data[8], 0) << "superblock version";
    check_against_h5py(file, expected()[name]);
    auto info = read_dataset_info(file, "dataset1/data1/data");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->filters, std::vector<std::uint16_t>{filter_id::deflate});
    EXPECT_EQ(info->datatype.size, 1u);
    // Two sizes for a two-dimensional dataset: the element size that ends the dimensions in the
    // file is not among them.
    EXPECT_EQ(std::get<Chunked>(info->layout).chunk_dims, (std::vector<std::uint32_t>{360, 267}));
  }
}

TEST(GeneratedLayout, SpecificValuesOfTheEarliestFile) {
  const auto file = open_or_fail(hdf5lite_test::fixture_path("earliest.h5"));
  auto attrs = read_hdf5_attributes(file, "/");
  ASSERT_TRUE(attrs);
  // The largest 64-bit value, 2^64 - 1, has no exact double; the nearest one is 2^64.
  EXPECT_EQ(number_of(*attrs, "u64max"), 18446744073709551616.0);
  EXPECT_EQ(number_of(*attrs, "array360"), 7.0) << "first element of an array attribute";
  // Text of nothing but NULs is an empty string, which is a value and not the same as an absent
  // attribute.
  EXPECT_EQ(text_of(*attrs, "only_nuls"), "");
  EXPECT_EQ(text_of(*attrs, "vlen"), "variable length text");
  auto packed = read_hdf5_dataset_data(file, "packed");
  ASSERT_TRUE(packed);
  ASSERT_EQ(packed->size(), 6u);
  EXPECT_TRUE(std::isnan((*packed)[0]));
  EXPECT_EQ((*packed)[1], 18.0);
  EXPECT_EQ((*packed)[2], -32.0);
}

TEST(GeneratedLayout, FillValuesAndSkippedFilters) {
  const auto file = open_or_fail(hdf5lite_test::fixture_path("fill.h5"));
  auto sparse = read_hdf5_dataset_data(file, "sparse");
  ASSERT_TRUE(sparse);
  ASSERT_EQ(sparse->size(), 100u);
  EXPECT_EQ((*sparse)[13], 7.0);               // row 1, column 3 of the first chunk
  EXPECT_TRUE(std::isnan((*sparse)[4 * 10]));  // row 4: its chunk was never written
  EXPECT_EQ((*sparse)[99], 5.0);               // the bottom-right partial chunk
  // The chunk written raw with deflate marked as skipped reads without inflating.
  auto masked = read_hdf5_dataset_data(file, "masked");
  ASSERT_TRUE(masked);
  EXPECT_EQ((*masked)[8], 0.0);
  EXPECT_EQ((*masked)[15], 7.0);
}

TEST(GeneratedLayout, CompactGroupsHaveNoMembers) {
  const auto file = open_or_fail(hdf5lite_test::fixture_path("v108.h5"));
  auto compact = list_group_members(file, "compact");
  // The listing succeeds and is empty, so a caller can't tell such a group from one without
  // members.
  ASSERT_TRUE(compact);
  EXPECT_TRUE(compact->empty());
  auto below = read_dataset_info(file, "dataset1/data1/data");
  ASSERT_FALSE(below);
  // The lookup reports a missing object, not an unsupported layout.
  EXPECT_EQ(fmt_hdf5lite_error(below.error()), R"(hdf5lite: no such object "dataset1/data1/data")");
  auto names = list_group_members(file, "names");
  ASSERT_TRUE(names);
  EXPECT_EQ(names->size(), 10u) << "a 1024-byte link name is read";
}

TEST(GeneratedLayout, RefusedLayoutsFailWithTheirReason) {
  struct Case {
    const char* file;
    const char* path;  // nullptr: the open itself fails
    const char* error;
  };
  // The cases with a path must open and then fail on that one dataset. szip.h5 is also in the
  // agreement list above, so the file itself is readable and the refusal concerns its "data".
  const Case cases[] = {
      {"latest.h5", "data", "hdf5lite: unsupported data layout version 4"},
      {"userblock.h5", nullptr, "hdf5lite: bad file signature [0, 0, 0, 0]"},
      {"bigendian.h5", "data", "hdf5lite: unsupported big-endian datatype"},
      {"compact_root.h5", nullptr, "hdf5lite: unsupported file with an empty root group"},
      {"szip.h5", "data", "hdf5lite: unsupported filter id 4"},
      {"filters_src.h5", "scaleoffset", "hdf5lite: unsupported filter id 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Opened directly, not through open_or_fail, because for some cases a failed open is the
    // expected result and its error is compared.
    auto file = open_hdf5_file(hdf5lite_test::read_bytes(hdf5lite_test::fixture_path(c.file)));
    if (!c.path) {
      ASSERT_FALSE(file);
      EXPECT_EQ(fmt_hdf5lite_error(file.error()), c.error);
      continue;
    }
    ASSERT_TRUE(file) << fmt_hdf5lite_error(file.error());
    auto values = read_hdf5_dataset_data(*file, c.path);
    ASSERT_FALSE(values);
    EXPECT_EQ(fmt_hdf5lite_error(values.error()), c.error);
  }
}

}  // namespace

namespace {

// An unreadable header gives false too, so the checks below fail in that case as well.
bool has_message(const Hdf5File& f, std::uint64_t address, std::uint8_t type) {
  auto messages = read_object_header(f.data, address);
  return messages && std::any_of(messages->begin(), messages->end(),
                                 [&](const HeaderMessage& m) { return m.type == type; });
}

// Guards the agreement tests above: each file holds the structures it was made for.
TEST(GeneratedLayout, FixturesHoldTheStructuresTheyWereMadeFor) {
  const auto early = open_or_fail(hdf5lite_test::fixture_path("earliest.h5"));
  EXPECT_EQ(early.data[8], 0);
  // A version 1 header starts with its version number, while a version 2 header starts with the
  // letters "OHDR", as checked for v108.h5 below.
  EXPECT_EQ(early.data[early.root_address], 1) << "version 1 object header";
  EXPECT_TRUE(has_message(early, early.root_address, message_type::symbol_table));

  const auto v108 = open_or_fail(hdf5lite_test::fixture_path("v108.h5"));
  EXPECT_EQ(v108.data[8], 2);
  EXPECT_EQ(std::string(v108.data.begin() + v108.root_address, v108.data.begin() + v108.root_address + 4),
            "OHDR");
  EXPECT_TRUE(has_message(v108, v108.root_address, message_type::link_info));
  EXPECT_TRUE(has_message(v108, v108.root_address, message_type::attribute_info));
  const auto tracked = resolve_object_path(v108, "tracked");
  ASSERT_TRUE(tracked);
  // The flags are byte 5 of a version 2 header, after the four letters and the version. Bit 2 adds
  // a 2-byte creation order to the 4 bytes of a message header.
  EXPECT_TRUE(v108.data[*tracked + 5] & 0x04) << "creation order tracked: 6-byte message headers";
  EXPECT_TRUE(has_message(v108, *tracked, message_type::attribute_info));

  // Small splitting factors: the group and chunk B-trees have internal nodes.
  const auto small = open_or_fail(hdf5lite_test::fixture_path("small_k.h5"));
  auto many = resolve_object_path(small, "many");
  ASSERT_TRUE(many);
  auto messages = read_object_header(small.data, *many);
  ASSERT_TRUE(messages);
  for (const auto& m : *messages) {
    if (m.type != message_type::symbol_table) continue;
    std::uint64_t tree = 0;
    // A symbol table message starts with the address of the group's B-tree. `body` is an offset
    // into the file, and eight bytes are copied because this file uses 8-byte addresses.
    std::memcpy(&tree, small.data.data() + m.body, 8);
    // Byte 5 of a tree node, after "TREE" and the node type, is its level. Leaves have level 0, so
    // a root above 0 proves that reading this group passes through an internal node.
    EXPECT_GT(small.data[tree + 5], 0) << "group B-tree root level";
  }
  auto chunks = read_dataset_info(small, "many_chunks");
  ASSERT_TRUE(chunks);
  const std::uint64_t root = std::get<Chunked>(chunks->layout).btree_address;
  EXPECT_GT(small.data[root + 5], 0) << "chunk B-tree root level";
}

}  // namespace
