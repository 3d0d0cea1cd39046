// The newest TDWR tilt of a day whose listing runs over several pages of the
// Level III bucket, and the time a TDWR key names.

#include <gtest/gtest.h>

#include "dezova/products/level3/fetch.hpp"
#include "dezova/products/tdwr.hpp"
#include "test-support/level3_writer.hpp"
#include "test-support/object_store_server.hpp"

namespace {

using namespace std::chrono;
const std::string kTdwrListingBucket = "unidata-nexrad-level3";

// The store takes an object's body as a string, so the product's bytes are copied over unchanged.
std::string tdwr_listing_bytes_of(const test_support::ByteVec& b) {
  return {b.begin(), b.end()};
}

class TdwrListing : public ::testing::Test {
 protected:
  test_support::ObjectStoreServer store{{kTdwrListingBucket}};
  base::HttpClient client;

  // Tilts every six minutes from 00:00 on 1 May 2024; the last one at 23:54 carries 40 dBZ.
  void put_day(std::string_view product) {
    // Minutes 0 to 1434 in steps of six make 240 keys for one product. The zero-padded fields make
    // key order the same as time order, so the newest tilt is the last key of its prefix.
    for (int minute = 0; minute < 24 * 60; minute += 6) {
      const std::string key =
          fmt::format("PHL_{}_2024_05_01_{:02}_{:02}_00", product, minute / 60, minute % 60);
      // 23 * 60 + 54 is 1434, the loop's last value, so level 146 is in the newest tilt and level
      // 2 in the other 239.
      const std::uint8_t level = minute == 23 * 60 + 54 ? 146 : 2;
      store.put(kTdwrListingBucket, key, tdwr_listing_bytes_of(test_support::tdwr_tilt_product(3, 8, level)),
                base::SysTime(sys_days(2024y / May / 1) + minutes(minute)));
    }
  }
};

TEST_F(TdwrListing, NewestKeyIsOnTheLastPage) {
  put_day("TZ0");
  put_day("TV0");             // the next prefix, listed in the same bucket
  // The pages hold 100, 100 and 40 keys, so a reader that stops after the first page would answer
  // with a morning tilt.
  store.set_page_limit(100);  // 240 keys: three pages
  EXPECT_EQ(dezova::level3::newest_listed_key(client, "PHL_TZ0_2024_05_01"), "PHL_TZ0_2024_05_01_23_54_00");
  // Three requests also show that the listing stays inside its prefix: with the 240 keys of TV0 it
  // would take five.
  EXPECT_EQ(store.list_count(kTdwrListingBucket), 3u);
  const auto tilt = dezova::fetch_tdwr_product(client, "PHL_TZ0_2024_05_01", "TZ0", 0, 150);
  ASSERT_TRUE(tilt);
  EXPECT_EQ(tilt->key, "PHL_TZ0_2024_05_01_23_54_00");
  ASSERT_TRUE(tilt->radar_radials);
  const auto& m = *tilt->radar_radials->front().reflectivity;
  // The code is decoded with the scale and offset of the tilt's own moment, so this checks those
  // as well as the level.
  EXPECT_EQ(radar_archive::moment_code_value(m, 146),
            (radar_archive::MomentValue{radar_archive::MomentValue::Kind::Value, 40.0f}));
  // An earlier tilt would hold 2 here, so the body read is that of the newest key and not just its
  // name.
  EXPECT_EQ(m.values[0], 146);

  // A page that fails leaves no key rather than an older one.
  store.set_page_limit(240);
  // The 240 keys now fill one page exactly, and the newest is still found at that limit.
  EXPECT_EQ(dezova::level3::newest_listed_key(client, "PHL_TZ0_2024_05_01"), "PHL_TZ0_2024_05_01_23_54_00");
  store.fail_listings(503);
  EXPECT_EQ(dezova::level3::newest_listed_key(client, "PHL_TZ0_2024_05_01"), std::nullopt);
  // The listing works again, so the empty answer below comes from a prefix without keys and not
  // from the 503.
  store.fail_listings(std::nullopt);
  EXPECT_EQ(dezova::level3::newest_listed_key(client, "PHL_TZ1_2024_05_01"), std::nullopt);
}

TEST_F(TdwrListing, ContinuationTokens) {
  const std::string truncated =
      "<ListBucketResult><IsTruncated>true</IsTruncated><NextContinuationToken>1a&amp;b=</"
      "NextContinuationToken>"
      "<Contents><Key>k</Key></Contents></ListBucketResult>";
  // The token stands in XML, so its "&amp;" has to become "&" before it can be sent back to the
  // store.
  EXPECT_EQ(dezova::level3::next_continuation_token(truncated), "1a&b=");
  // Paging ends when the list is complete, and also when it claims more but gives no token, or an
  // empty one, to go on with.
  for (const char* last : {"<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>",
                           "<ListBucketResult><IsTruncated>true</IsTruncated></ListBucketResult>",
                           "<ListBucketResult><IsTruncated>true</IsTruncated><NextContinuationToken>"
                           "</NextContinuationToken></ListBucketResult>"})
    EXPECT_EQ(dezova::level3::next_continuation_token(last), std::nullopt) << last;
}

TEST(TdwrKeyTime, LastSixFieldsOfTheName) {
  // The fields are counted from the end of the name, so a folder or an extra "X_" in front does no
  // harm, but at least eight are needed. A plus sign is allowed, a minus is not. 29 February
  // passes in 2024 and fails in 2023, and hour 24, minute 60 and second 60 do not roll over into
  // the next unit.
  const std::pair<const char*, std::optional<sys_seconds>> cases[] = {
      {"PHL_TV1_2024_05_01_12_34_56", sys_days(2024y / May / 1) + 12h + 34min + 56s},
      {"some/folder/PHL_TZ0_2024_02_29_23_59_59", sys_days(2024y / February / 29) + 23h + 59min + 59s},
      {"X_PHL_TZ0_+2024_05_01_00_00_00", sys_days(2024y / May / 1)},
      {"PHL_TZ0_2023_02_29_00_00_00", std::nullopt},
      {"PHL_TZ0_2024_05_01_24_00_00", std::nullopt},
      {"PHL_TZ0_2024_05_01_12_60_00", std::nullopt},
      {"PHL_TZ0_2024_05_01_12_00_60", std::nullopt},
      {"PHL_TZ0_2024_13_01_12_00_00", std::nullopt},
      {"PHL_TZ0_2024_05_01_12_00_-1", std::nullopt},
      {"PHL_TZ0_2024_05_01_12_00_+", std::nullopt},
      {"TZ0_2024_05_01_12_00_00", std::nullopt},  // seven fields
      {"PHL_TZ0_2024_05_01_12_00_00/", std::nullopt},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(dezova::tdwr_key_time(key), want) << key;
}

}  // namespace
