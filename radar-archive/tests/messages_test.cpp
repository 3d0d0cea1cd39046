/*
 * Checks how decompressed record bytes are split into messages and how a generic radial is read
 * from a message body. One test follows a real volume from file to records, messages and gates;
 * the other uses small written buffers for the ends of the input.
 */
#include "radar-archive/level2/messages.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "level2_writer.hpp"
#include "radar-archive/volume/records.hpp"
#include "test-support/data.hpp"

namespace radar_archive::level2 {
namespace {

namespace w = level2_writer;

TEST(Level2Messages, FramesTheMetadataRecordOfARealVolume) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  std::ifstream in(path, std::ios::binary);
  const Bytes file(std::istreambuf_iterator<char>(in), {});
  const auto records = volume_records(file);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 55u);
  const auto metadata = decompress_record(records->front());
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(metadata->size(), 325888u);
  const auto messages = decode_messages(*metadata);
  ASSERT_TRUE(messages.has_value()) << messages.error();
  // The record consists of fixed slots throughout: 325888 / 2432 = 134, and the type counts below
  // add up to the same number.
  ASSERT_EQ(messages->size(), 134u);
  std::map<int, int> types;
  for (const auto& m : *messages) ++types[m.header.type];
  EXPECT_EQ(types, (std::map<int, int>{{0, 122}, {2, 1}, {3, 1}, {5, 1}, {15, 5}, {18, 4}}));

  const auto second = decompress_record((*records)[1]);
  ASSERT_TRUE(second.has_value());
  const auto radials = decode_messages(*second);
  ASSERT_TRUE(radials.has_value());
  ASSERT_EQ(radials->size(), 120u);
  const auto first = read_generic_radial(radials->front().body);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(std::string(first->site_identifier.data(), 4), "KLOT");
  EXPECT_EQ(first->collection_time_ms, 522596u);
  EXPECT_EQ(first->date, 19069);
  EXPECT_EQ(first->data_block_count, 8);
  ASSERT_TRUE(first->volume.has_value());
  EXPECT_EQ(first->volume->version_major, 3);
  EXPECT_EQ(first->volume->coverage_pattern_number, 35);
  const auto& ref = first->moments[static_cast<std::size_t>(MomentName::REF)];
  ASSERT_TRUE(ref.has_value());
  // The comparison takes the first eight stored gate codes, before any scale or offset is applied.
  EXPECT_EQ(std::vector<std::uint8_t>(ref->gates.begin(), ref->gates.begin() + 8),
            (std::vector<std::uint8_t>{44, 44, 44, 42, 39, 28, 50, 40}));
  EXPECT_FALSE(first->moments[static_cast<std::size_t>(MomentName::VEL)].has_value());
}

TEST(Level2Messages, EndsAtATailTooShortForAHeaderAndKeepsACutShortSlot) {
  w::Bytes bytes = w::concat({w::padding_slot(), w::message31(w::Radial31{})});
  // The 27 extra bytes are one short of the 28 that padding and header take, so they end the input
  // without an error or a third message.
  bytes.resize(bytes.size() + 27, 0);  // less than padding plus a header
  auto messages = decode_messages(bytes);
  ASSERT_TRUE(messages.has_value());
  ASSERT_EQ(messages->size(), 2u);
  EXPECT_EQ(messages->at(0).body.size(), 2432u - 28);
  EXPECT_EQ(messages->at(1).header.type, 31);

  // A fixed slot at the end with fewer than 2,432 bytes keeps what is there.
  w::Bytes short_slot = w::frame(5, 100, w::Bytes(60, 0));
  messages = decode_messages(short_slot);
  ASSERT_TRUE(messages.has_value());
  ASSERT_EQ(messages->size(), 1u);
  EXPECT_EQ(messages->front().body.size(), 60u);
  // Input too short for even one header is a success with no messages, not a failure.
  EXPECT_TRUE(decode_messages(w::Bytes(4, 0))->empty());
}

}  // namespace
}  // namespace radar_archive::level2
