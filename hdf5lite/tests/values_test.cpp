// Datatypes, dataspaces, strings and attributes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "hdf5lite/read.hpp"
#include "hdf5lite/tests/builder.hpp"

namespace {

using namespace hdf5lite;
using namespace hdf5lite_test;

TEST(Elements, ConversionToDouble) {
  const auto u = [](std::uint32_t size) { return NumericType{NumericClass::FixedPoint, false, size}; };
  const auto s = [](std::uint32_t size) { return NumericType{NumericClass::FixedPoint, true, size}; };
  const auto f = [](std::uint32_t size) { return NumericType{NumericClass::FloatingPoint, false, size}; };
  // Narrow types are given all eight bytes as well, which checks that only the first size bytes
  // are used.
  const std::vector<std::uint8_t> ones(8, 0xFF);
  const std::vector<std::uint8_t> f32_tenth = {0xCD, 0xCC, 0xCC, 0x3D};
  const std::vector<std::uint8_t> f64_pi = {0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40};
  struct Case {
    NumericType type;
    std::vector<std::uint8_t> bytes;
    double value;
  };
  // The largest unsigned 64-bit value has no exact double and rounds up to 2^64. The 4-byte float
  // is compared with 0.1f widened, not with 0.1, which differs.
  const Case cases[] = {
      {u(1), ones, 255},
      {s(1), ones, -1},
      {u(2), ones, 65535},
      {s(2), {0x00, 0x80}, -32768},
      {u(4), ones, 4294967295.0},
      {s(4), ones, -1},
      {u(8), ones, 18446744073709551616.0},
      {s(8), {0, 0, 0, 0, 0, 0, 0, 0x80}, -9223372036854775808.0},
      {f(4), f32_tenth, static_cast<double>(0.1f)},
      {f(8), f64_pi, 3.141592653589793},
  };
  for (const auto& c : cases) EXPECT_EQ(element_to_double(c.type, c.bytes), c.value);
  // A width without a conversion gives NaN, not an error, so callers must expect NaN from types
  // that parsed without trouble.
  for (auto odd : {u(3), s(5), f(2), f(16), u(0)}) EXPECT_TRUE(std::isnan(element_to_double(odd, ones)));
  EXPECT_EQ(element_count(std::vector<std::uint64_t>{}), 1u);
  // A zero dimension counts as one element here, like a scalar's empty list. In the last case the
  // product would be 2^80, and the count stays at the largest 64-bit value.
  EXPECT_EQ(element_count(std::vector<std::uint64_t>{4, 0}), 1u);
  EXPECT_EQ(element_count(std::vector<std::uint64_t>{360, 1000}), 360000u);
  EXPECT_EQ(element_count(std::vector<std::uint64_t>{1ull << 40, 1ull << 40}), ~0ull);
}

TEST(Elements, FixedStrings) {
  // Trailing NULs and spaces are dropped in any mix, while leading spaces and inner NULs stay.
  // Invalid UTF-8 becomes U+FFFD: one each for \xFF and the lone \xC3, but a single one for the
  // cut sequence \xE2\x82. Explicit lengths keep the NULs in the inputs.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("abc  \0\0 ", 8), "abc"},
      {std::string("\0\0\0\0", 4), ""},
      {"  lead", "  lead"},
      {std::string("in\0side", 7), std::string("in\0side", 7)},
      {"caf\xC3\xA9", "café"},
      {"bad\xFF\xC3", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x82", "\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(decode_fixed_string({reinterpret_cast<const std::uint8_t*>(in.data()), in.size()}), out);
}

TEST(Datatype, MessagesTheReaderRefuses) {
  // The first byte holds the version in its high half and the class in its low half. Class 6 with
  // the byte order bit set is reported as big-endian, so byte order is checked before the class.
  const std::pair<Bytes, std::string> cases[] = {
      {fixed_type(4, true, true), "hdf5lite: unsupported big-endian datatype"},
      {Bytes().u8(0x16).u8(0x01).zeros(6), "hdf5lite: unsupported big-endian datatype"},
      {Bytes().u8(0x16).u8(0).zeros(6), "hdf5lite: unsupported datatype class 6"},
      {Bytes().u8(0x10).u8(0).zeros(3), "hdf5lite: truncated datatype: need 8 bytes, have 5"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(error_of(parse_datatype_message(bytes.v, 0)), text);
  auto signed_int = parse_datatype_message(fixed_type(2, true).v, 0);
  ASSERT_TRUE(signed_int);
  EXPECT_TRUE(signed_int->is_signed);
  EXPECT_EQ(signed_int->size, 2u);
  EXPECT_EQ(error_of(parse_dataspace_message(Bytes().u8(3).u8(1).u8(0).v, 0)),
            "hdf5lite: unsupported dataspace version 3");
  // Rank 2 needs a 4-byte prefix and two 8-byte dimensions, 20 bytes in all, but only one
  // dimension follows.
  EXPECT_EQ(error_of(parse_dataspace_message(Bytes().u8(2).u8(2).u8(0).u8(1).u64(5).v, 0)),
            "hdf5lite: truncated dataspace: need 20 bytes, have 12");
  // A null dataspace yields no dimensions, the same result as a scalar, so the two cannot be told
  // apart afterwards.
  EXPECT_EQ(parse_dataspace_message(Bytes().u8(2).u8(0).u8(0).u8(2).v, 0)->size(), 0u) << "null dataspace";
}

// A global heap collection with objects 1 ("longer than asked") and 2.
struct GlobalHeap {
  FileBuilder fb;
  std::uint64_t collection = 0;
  GlobalHeap() {
    Bytes c;
    c.str("GCOL").u8(1).zeros(3).u64(4096);
    // An object has a 16-byte header (index, reference count, reserved, size) and data padded to 8
    // bytes. The size 18 counts the text's 17 bytes and its NUL.
    c.u16(1).u16(1).u32(0).u64(18).str("longer than asked").u8(0).pad8();
    c.u16(2).u16(1).u32(0).u64(2).str("ok").pad8();
    c.u16(0).u16(0).u32(0).u64(4096 - c.size() - 16);
    collection = fb.add(c);
  }
  // The length is the caller's claim and may differ from the stored object's size, which is what
  // the string tests vary.
  Bytes reference(std::uint32_t length, std::uint32_t index) const {
    return Bytes().u32(length).u64(collection).u32(index);
  }
};

TEST(Attributes, GlobalHeapStrings) {
  GlobalHeap gh;
  auto read = [&](const Bytes& ref) {
    // Each call works on its own copy, so references do not pile up in the shared heap.
    FileBuilder fb = gh.fb;
    return read_global_heap_string(fb.data, fb.add(ref));
  };
  EXPECT_EQ(read(gh.reference(6, 1)), "longer");
  // The length asked for is capped by the object's 18 bytes, and the closing NUL is not part of
  // the result.
  EXPECT_EQ(read(gh.reference(100, 1)), "longer than asked");
  EXPECT_EQ(read(gh.reference(2, 2)), "ok");
  EXPECT_EQ(read(gh.reference(2, 9)), std::nullopt);
  EXPECT_EQ(read(Bytes().u32(2).u64(0).u32(1)), std::nullopt) << "no collection there";
  EXPECT_EQ(read(Bytes().u32(2).u64(kUndef).u32(1)), std::nullopt);
}

// A file whose root carries the given attribute messages (and a member, so it opens).
Hdf5File file_with_root_messages(FileBuilder fb, const std::vector<Message>& messages) {
  // The builder is taken by value and only added to, so addresses already stored in the messages,
  // such as that of a global heap collection, stay valid.
  const auto leaf = fb.add(v1_header({}));
  auto f = open_hdf5_file(fb.finish(fb.group({{"leaf", leaf}}, messages)));
  // This helper returns a value, and ASSERT macros work only in functions returning void, so a
  // failure is thrown and ends the test.
  if (!f) throw std::runtime_error(fmt_hdf5lite_error(f.error()));
  return std::move(*f);
}

TEST(Attributes, CompactAttributesOfEveryKind) {
  GlobalHeap gh;
  const auto scalar = dataspace({});
  // "list" declares 360 elements but stores two; its number is the first one. "odd" has a width
  // without a conversion and so stays in the result as NaN, whereas "big", "lost" and "enum" have
  // no value and are left out.
  std::vector<Message> m = {
      {0x0C, attribute_v1(std::string("gain\0", 5), float_type(8), scalar,
                          Bytes().raw({0, 0, 0, 0, 0, 0, 0xE0, 0x3F}))},
      {0x0C, attribute_v1("nrays", fixed_type(2, false), scalar, Bytes().u16(360))},
      {0x0C, attribute_v1("odd", fixed_type(3, false), scalar, Bytes().u8(1).u8(2).u8(3))},
      {0x0C, attribute_v1("big", fixed_type(4, false, true), scalar, Bytes().u32(1))},
      {0x0C, attribute_v1("list", fixed_type(4, true), dataspace({360}), Bytes().u32(-7).u32(5))},
      {0x0C, attribute_v1("name", string_type(8), scalar, Bytes().str("DBZH").zeros(2).str("  "))},
      {0x0C, attribute_v3("vlen", vlen_string_type(), scalar, gh.reference(2, 2))},
      {0x0C, attribute_v3("lost", vlen_string_type(), scalar, gh.reference(2, 5))},
      {0x0C, attribute_v3("enum", Bytes().u8(0x18).u8(0).zeros(6), scalar, Bytes().u32(1))},
      {0x0C, Bytes().u8(4).zeros(20)},
      {0x0C, attribute_v1("nrays", fixed_type(2, false), scalar, Bytes().u16(720))},
  };
  const auto f = file_with_root_messages(gh.fb, m);
  auto attrs = read_hdf5_attributes(f, "");
  ASSERT_TRUE(attrs) << error_of(attrs);
  EXPECT_EQ(number_of(*attrs, "gain"), 0.5) << "name stored with its NUL in a padded field";
  EXPECT_EQ(number_of(*attrs, "nrays"), 720) << "the later of two attributes of one name";
  EXPECT_TRUE(std::isnan(number_of(*attrs, "odd").value()));
  EXPECT_FALSE(attrs->contains("big"));
  EXPECT_EQ(number_of(*attrs, "list"), -7);
  EXPECT_EQ(text_of(*attrs, "name"), "DBZH");
  EXPECT_EQ(text_of(*attrs, "vlen"), "ok");
  EXPECT_FALSE(attrs->contains("lost"));
  EXPECT_FALSE(attrs->contains("enum"));
  // The six are gain, nrays, odd, list, name and vlen.
  EXPECT_EQ(attrs->size(), 6u);
  EXPECT_EQ(text_of(*attrs, "gain"), std::nullopt) << "a number asked for as text is absent";
  auto all = collect_attributes(f.data, f.root_address);
  ASSERT_TRUE(all);
  // Eleven messages less the version 4 one make ten; both "nrays" are still there, as duplicates
  // are merged only when the map is built.
  EXPECT_EQ(all->size(), 10u) << "the version 4 message is dropped, valueless ones kept";
}

Bytes fractal_heap_one_block(std::uint64_t block, std::uint64_t size) {
  Bytes h;
  h.str("FRHP").u8(0).u16(8).u16(0).u8(0);
  h.zeros(110 - h.size());
  // With 0 rows the root address is the single direct block itself, and the starting block size
  // tells how long it is.
  h.u16(4).u64(size).u64(size * 4).u16(32).u16(1).u64(block).u16(0).u32(0);
  return h;
}

TEST(Attributes, DenseStorageIsScannedForPlausibleMessages) {
  const auto scalar = dataspace({});
  auto attr = [&](std::string_view name, double v) {
    Bytes value;
    value.raw(std::vector<std::uint8_t>(8));
    std::memcpy(value.v.data(), &v, 8);
    return attribute_v3(name, float_type(8), scalar, value);
  };
  Bytes objects;
  // A name with a space and one of 65 characters are passed over, yet the scan goes on to "rscale"
  // behind them, unlike the link scan, which gives up at the first foreign message.
  objects.raw(attr("elangle", 0.5)).raw(attr("bad name", 1)).raw(attr(std::string(65, 'x'), 2));
  objects.raw(attr("rscale", 250)).raw(attr("elangle", 9)).raw(attr("how.x-y_z", 3));
  FileBuilder fb;
  Bytes block;
  block.str("FHDB").u8(0).u64(0).u32(0).raw(objects).zeros(64);
  const auto block_at = fb.add(block);
  // The heap is given the block's real size, so the scan covers every object and the zeros after
  // them.
  const auto heap = fb.add(fractal_heap_one_block(block_at, block.size()));
  // The second 0x15 message sets flag 1, which puts a 2-byte field before the heap address. That
  // address is undefined, so the message adds no attributes.
  const auto f = file_with_root_messages(fb, {{0x0C, attr("rscale", 1000)},
                                              {0x15, Bytes().u8(0).u8(0).u64(heap).u64(kUndef)},
                                              {0x15, Bytes().u8(0).u8(1).u16(0).u64(kUndef)}});
  auto list = collect_attributes(f.data, f.root_address);
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  for (const auto& a : *list) names.push_back(a.name);
  // Compact attributes come first. The second dense "elangle" is already gone from this list,
  // while "rscale" stays twice because its two copies come from different storage.
  EXPECT_EQ(names, (std::vector<std::string>{"rscale", "elangle", "rscale", "how.x-y_z"}));
  auto attrs = read_hdf5_attributes(f, "/");
  ASSERT_TRUE(attrs);
  EXPECT_EQ(number_of(*attrs, "elangle"), 0.5) << "the first of two dense attributes of one name";
  EXPECT_EQ(number_of(*attrs, "rscale"), 250) << "the dense one, collected after the compact one";
}

}  // namespace
