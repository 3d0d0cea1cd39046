/*
 * Turns a file held in memory into an `Hdf5File`, and object headers into flat lists of messages.
 * Opening checks the signature, lets the superblock's version byte choose a parser, and hands the
 * widths and root address it finds to `read_group_links`, which comes back to `read_object_header`
 * for the root group. The superblock has to come first, since no address can be read before its
 * width is known. A header's blocks go through one explicit stack: reading a block adds its
 * messages to the list and pushes the continuations it names.
 */
#include "hdf5lite/header.hpp"

#include <fmt/core.h>

#include "hdf5lite/bytes.hpp"
#include "hdf5lite/heap.hpp"

namespace hdf5lite {

using namespace detail;

namespace {

// Compared at offset 0 only, so a file with a user block ahead of its superblock fails with
// `BadSignature`.
constexpr std::uint8_t kFileSignature[8] = {0x89, 0x48, 0x44, 0x46, 0x0D, 0x0A, 0x1A, 0x0A};

// A header may span this many blocks, its own included; a loop of
// continuations ends here.
constexpr std::size_t kMaxHeaderBlocks = 64;
// Real headers hold dozens of messages; this bounds the list a crafted one
// (a large block of empty messages named by several continuations) can build.
constexpr std::size_t kMaxHeaderMessages = 1 << 16;

constexpr std::string_view kSuperblock = "superblock";

// The root group's address and the widths the rest of the file is read with.
struct Superblock {
  std::uint64_t root = 0;
  std::uint8_t offset_size = 8;
  std::uint8_t length_size = 8;
};

// Has to pass before a `FileView` is built with these widths, since every later address and length
// is read through them. Offsets are tested first, so a file with both widths unusable reports the
// offsets.
H5Result<void> check_sizes(std::uint8_t offsets, std::uint8_t lengths) {
  const auto usable = [](std::uint8_t n) { return n == 2 || n == 4 || n == 8; };
  if (!usable(offsets)) return unsupported(fmt::format("{}-byte file offsets", offsets));
  if (!usable(lengths)) return unsupported(fmt::format("{}-byte file lengths", lengths));
  return {};
}

// Superblock versions 0 and 1: the root address comes from the root group's
// symbol table entry.
H5Result<Superblock> root_from_v0_v1(ByteView d, std::uint8_t version) {
  if (auto r = require(d, 16, kSuperblock); !r) return std::unexpected(r.error());
  Superblock sb{0, d[13], d[14]};
  if (auto r = check_sizes(sb.offset_size, sb.length_size); !r) return std::unexpected(r.error());
  if (auto r = require(d, 24, kSuperblock); !r) return std::unexpected(r.error());
  // Version 1 has four more bytes than version 0 ahead of the addresses. With 8-byte offsets a
  // version 0 file gives 24 + 32 = 56, then 64 after the link name offset, so the root address
  // fills bytes 64 to 71; in version 1 it starts at 68.
  std::uint64_t pos = version == 1 ? 28 : 24;
  const std::uint64_t o = sb.offset_size;
  pos += 4 * o;  // base, free-space, end-of-file and driver addresses
  // Checked field by field so that `need` in a `Truncated` error is the end of the first field
  // that does not fit, not the end of the whole superblock.
  if (auto r = require(d, pos, kSuperblock); !r) return std::unexpected(r.error());
  pos += o;  // root entry: link name offset
  if (auto r = require(d, pos, kSuperblock); !r) return std::unexpected(r.error());
  if (auto r = require(d, pos + o, kSuperblock); !r) return std::unexpected(r.error());
  sb.root = address_at(FileView(d, sb.offset_size, sb.length_size), pos);
  return sb;
}

// Version 2 and every later version share one layout.
H5Result<Superblock> root_from_v2(ByteView d) {
  if (auto r = require(d, 12, kSuperblock); !r) return std::unexpected(r.error());
  Superblock sb{0, d[9], d[10]};
  if (auto r = check_sizes(sb.offset_size, sb.length_size); !r) return std::unexpected(r.error());
  // Consistency flags, then base, extension and end-of-file addresses, then the root address.
  const std::uint64_t root_at = 12 + 3 * std::uint64_t{sb.offset_size};
  // With 8-byte offsets `root_at` is 12 + 24 = 36, so the buffer must hold at least 44 bytes.
  if (auto r = require(d, root_at + sb.offset_size, kSuperblock); !r) return std::unexpected(r.error());
  sb.root = address_at(FileView(d, sb.offset_size, sb.length_size), root_at);
  return sb;
}

// A half-open byte range still to be read. `end` comes from lengths in the file and may lie past
// the buffer, so both read loops clamp it.
struct Block {
  std::uint64_t start = 0, end = 0;
  bool continuation_chunk = false;  // a version 2 "OCHK" block
};

// The state of one header's walk: `out` grows in reading order, `stack` holds the blocks found but
// not yet read. Use a fresh one for each header.
struct HeaderReader {
  FileView d;
  std::vector<HeaderMessage> out;
  std::vector<Block> stack;

  // The body is an address followed by a length. The block is only queued here; its address is
  // tested when the block is taken, so a bad one does not fail at this point.
  H5Result<void> push_continuation(std::uint64_t body, bool v2) {
    const std::uint64_t length_at_pos = sat_add(body, d.offset_size);
    if (auto r = require(d, length_at_pos, "continuation"); !r) return r;
    const std::uint64_t offset = address_at(d, body);
    if (auto r = require(d, sat_add(length_at_pos, d.length_size), "continuation"); !r) return r;
    const std::uint64_t length = length_at(d, length_at_pos);
    stack.push_back({offset, sat_add(offset, length), v2});
    return {};
  }

  // The limit covers all blocks of the header together: with 65536 messages in the list the next
  // one fails.
  H5Result<void> append(HeaderMessage m) {
    if (out.size() >= kMaxHeaderMessages)
      return unsupported(fmt::format("object header with >{} messages", kMaxHeaderMessages));
    out.push_back(m);
    return {};
  }

  // Each message has an 8-byte header with the type in bytes 0 and 1 and the body size in bytes 2
  // and 3. At p = 100 with size 24 the body starts at 108 and the next message at 132. A body that
  // would pass the end of the file ends the block quietly, keeping what was read before it.
  H5Result<void> read_v1_block(Block b) {
    const std::uint64_t end = std::min<std::uint64_t>(b.end, d.size());
    std::uint64_t p = b.start;
    // A continuation may name any 64-bit start. The saturating sum keeps a huge one above `end`,
    // so the loop does not run and the plain additions below cannot wrap.
    while (sat_add(p, 8) <= end) {
      const auto type = static_cast<std::uint16_t>(le(d, p, 2));
      const std::uint64_t size = le(d, p + 2, 2);
      const std::uint64_t body = p + 8;
      const std::uint64_t next = body + size;
      if (next > d.size()) break;
      // Type 0 is padding and is left out; a continuation is followed but not listed.
      const std::uint8_t low = type & 0xFF;
      if (low == message_type::continuation) {
        if (auto r = push_continuation(body, false); !r) return r;
      } else if (low != 0) {
        if (auto r = append({body, low}); !r) return r;
      }
      p = next;
    }
    return {};
  }

  // Message headers are 4 bytes here (type, 2-byte size, flags), or 6 when the header tracks
  // creation order. Unlike the version 1 loop, this one lists messages of type 0 too.
  H5Result<void> read_v2_chunk(Block b, bool creation_order) {
    const std::uint64_t end = std::min<std::uint64_t>(b.end, d.size());
    std::uint64_t p = b.start;
    // A gap of fewer than five bytes (the chunk's checksum) is never read.
    while (sat_add(p, 4) < end) {
      const std::uint8_t type = d[p];
      const std::uint64_t size = le(d, p + 1, 2);
      std::uint64_t body = p + 4;
      if (creation_order) {
        // The loop condition vouches for five bytes only, so the longer message header needs a
        // check of its own.
        if (auto r = require(d, p + 6, "object header"); !r) return r;
        body = p + 6;
      }
      const std::uint64_t next = body + size;
      if (next > d.size()) break;
      if (type == message_type::continuation) {
        if (auto r = push_continuation(body, true); !r) return r;
      } else {
        if (auto r = append({body, type}); !r) return r;
      }
      p = next;
    }
    return {};
  }

  H5Result<void> run(Block first, bool v2, bool creation_order) {
    stack.push_back(first);
    // Counts the block being taken as well. If the first block queued 63 continuations, the second
    // round sees 2 + 63 - 1 = 64 and goes on; a 64th continuation makes it 65 and fails.
    std::size_t taken = 0;
    while (!stack.empty()) {
      // Every block on the stack will be taken, so a stack that already
      // passes the limit is a failure now rather than after reading them all.
      if (++taken > kMaxHeaderBlocks || taken + stack.size() - 1 > kMaxHeaderBlocks)
        return unsupported(fmt::format("object header with >{} continuations", kMaxHeaderBlocks));
      // Copied before the pop, because reading the block may push to the stack and `start` is
      // changed below.
      Block b = stack.back();
      stack.pop_back();
      if (!v2) {
        if (auto r = read_v1_block(b); !r) return r;
        continue;
      }
      if (b.continuation_chunk) {
        if (auto r = require(d, sat_add(b.start, 4), "object header"); !r) return r;
        if (!has_signature(d, b.start, "OCHK"))
          return h5fail(BadSignature{four_bytes(d, b.start), "continuation block"});
        // Only continuation chunks open with a signature inside their range; the first block's
        // range already starts after the header prefix.
        b.start += 4;
      }
      if (auto r = read_v2_chunk(b, creation_order); !r) return r;
    }
    return {};
  }
};

}  // namespace

// The "OHDR" signature selects the version 2 layout; without it the first byte must be the version
// number 1. The messages returned hold offsets, so their bodies must be read from the same buffer.
H5Result<std::vector<HeaderMessage>> read_object_header(FileView d, std::uint64_t a) {
  if (auto r = require(d, sat_add(a, 4), "object header"); !r) return std::unexpected(r.error());
  HeaderReader reader{d, {}, {}};
  if (has_signature(d, a, "OHDR")) {
    constexpr std::string_view what = "object header";
    if (auto r = require(d, a + 5, what); !r) return std::unexpected(r.error());
    if (d[a + 4] != 2) return unsupported(fmt::format("object header version {}", d[a + 4]));
    if (auto r = require(d, a + 6, what); !r) return std::unexpected(r.error());
    const std::uint8_t flags = d[a + 5];
    std::uint64_t p = a + 6;
    if (flags & 0x20) p += 16;  // access, modification, change and birth times
    if (flags & 0x10) p += 4;   // attribute storage phase change values
    if (auto r = require(d, p, what); !r) return std::unexpected(r.error());
    // The low two flag bits give the width of the size field: 1, 2, 4 or 8 bytes. With flags 0x21
    // the times move p to a + 22, the width is 2 and the first block starts at a + 24.
    const unsigned width = 1u << (flags & 3);
    if (auto r = require(d, p + width, what); !r) return std::unexpected(r.error());
    const std::uint64_t size = le(d, p, width);
    const std::uint64_t start = p + width;
    if (auto r = reader.run({start, sat_add(start, size), false}, true, (flags & 0x04) != 0); !r)
      return std::unexpected(r.error());
    return std::move(reader.out);
  }
  if (d[a] != 1) return h5fail(BadSignature{four_bytes(d, a), "object header"});
  constexpr std::string_view what = "object header v1";
  // The ends of the prefix fields, in order. The size at a + 8 alone bounds the first block; the
  // prefix's message count is not used.
  for (std::uint64_t off : {2, 8, 12, 16})
    if (auto r = require(d, a + off, what); !r) return std::unexpected(r.error());
  const std::uint64_t size = le(d, a + 8, 4);
  if (auto r = reader.run({a + 16, sat_add(a + 16, size), false}, false, false); !r)
    return std::unexpected(r.error());
  return std::move(reader.out);
}

H5Result<Hdf5File> open_hdf5_file(std::vector<std::uint8_t> bytes) {
  Hdf5File file;
  file.data = std::move(bytes);
  // A view into `file.data`, which must not be resized while `d` is in use.
  const ByteView d = file.data;
  if (d.size() < 8 || std::memcmp(d.data(), kFileSignature, 8) != 0)
    return h5fail(BadSignature{four_bytes(d, 0), "file"});
  if (auto r = require(d, 9, kSuperblock); !r) return std::unexpected(r.error());
  const std::uint8_t version = d[8];
  auto sb = version <= 1 ? root_from_v0_v1(d, version) : root_from_v2(d);
  if (!sb) return std::unexpected(sb.error());
  // Both widths must be stored before `file.view()` is called, or the links would be read with the
  // default 8 and 8.
  file.offset_size = sb->offset_size;
  file.length_size = sb->length_size;
  auto members = read_group_links(file.view(), sb->root, &file.root_lost);
  if (!members) return std::unexpected(members.error());
  // Links kept in the root's own header are not collected, so such a file also ends here. Opening
  // therefore succeeds only with at least one readable root link.
  if (members->empty()) return unsupported("file with an empty root group");
  file.root_members = std::move(*members);
  file.root_address = sb->root;
  return file;
}

}  // namespace hdf5lite
