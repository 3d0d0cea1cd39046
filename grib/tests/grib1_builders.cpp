/*
 * Checks the edition-1 decoder against ecCodes and also has ecCodes make messages to check it
 * with. A variant or an edition-1 copy starts from message octets, passes through a handle that
 * holds its own copy, and leaves as new octets, so the input stays as it was. The comparison takes
 * nothing but octets, so any of these messages can go straight into it.
 */
#include "grib1_builders.hpp"

#include <eccodes.h>
#include <gtest/gtest.h>

#include "grib/edition1/grib1.hpp"
#include "oracle.hpp"

namespace grib_test {

namespace {
// The octets of the handle's message; the handle is released.
Octets take_message(codes_handle* h) {
  // The pointer leads into memory the handle owns, so the octets are copied before the handle is
  // deleted.
  const void* out = nullptr;
  std::size_t size = 0;
  codes_get_message(h, &out, &size);
  Octets m(static_cast<const std::uint8_t*>(out), static_cast<const std::uint8_t*>(out) + size);
  codes_handle_delete(h);
  return m;
}
}  // namespace

void expect_reference_values(const Octets& bytes) {
  const auto msg = grib::read_grib1_message(bytes);
  ASSERT_TRUE(msg);
  const auto ours = grib::unpack_grib1_values(*msg);
  ASSERT_TRUE(ours) << ours.error().message;
  const auto ref = grib_test::reference_decode(bytes, false);
  ASSERT_TRUE(ref);
  ASSERT_EQ(ours->size(), ref->values.size());
  std::size_t bad = 0;
  for (std::size_t i = 0; i < ours->size(); ++i) {
    // bad++ runs only on a mismatch: ten mismatches print three points and still count as ten.
    if (!grib_test::close_enough((*ours)[i], ref->values[i], 1e-9) && bad++ < 3) {
      ADD_FAILURE() << "point " << i << ": " << (*ours)[i] << " vs " << ref->values[i];
    }
  }
  EXPECT_EQ(bad, 0u);
}

Octets reference_variant(const Octets& bytes, const std::vector<std::pair<const char*, long>>& keys,
                         const std::vector<std::size_t>& missing_points) {
  codes_handle* h = codes_handle_new_from_message_copy(nullptr, bytes.data(), bytes.size());
  EXPECT_NE(h, nullptr);
  for (const auto& [k, v] : keys) EXPECT_EQ(codes_set_long(h, k, v), 0) << k;
  if (!missing_points.empty()) {
    // The values are read before the bit map is switched on. 9999 then marks the points to leave
    // out, and a real value of 9999 would be left out too.
    std::size_t n = 0;
    codes_get_size(h, "values", &n);
    std::vector<double> values(n);
    codes_get_double_array(h, "values", values.data(), &n);
    codes_set_double(h, "missingValue", 9999);
    codes_set_long(h, "bitmapPresent", 1);
    for (std::size_t i : missing_points) values[i] = 9999;
    codes_set_double_array(h, "values", values.data(), n);
  }
  return take_message(h);
}

Octets reference_edition1(const Octets& edition2) {
  codes_handle* h = codes_handle_new_from_message_copy(nullptr, edition2.data(), edition2.size());
  EXPECT_NE(h, nullptr);
  std::size_t len = 11;
  EXPECT_EQ(codes_set_string(h, "packingType", "grid_simple", &len), 0);
  EXPECT_EQ(codes_set_long(h, "edition", 1), 0);
  return take_message(h);
}

}  // namespace grib_test
