#include <fmt/core.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/decompress.hpp"
#include "hdf5lite/bytes.hpp"
#include "hdf5lite/read.hpp"

namespace hdf5lite {

using namespace detail;

namespace {

// The most bytes all the chunks of one dataset may decode to together: twice
// the largest raw data, room for edge chunks reaching past the extent.
constexpr std::uint64_t kMaxDecodedBytes = 2 * kMaxDatasetBytes;
// Elements of a chunked dataset that no stored chunk may cover.
constexpr std::uint64_t kMaxUnwrittenElements = std::uint64_t{1} << 20;

// Fill Value message: the fill bytes, or nothing. Never an error.
std::optional<std::vector<std::uint8_t>> fill_bytes(ByteView d, std::uint64_t body) {
  if (!reaches(d, sat_add(body, 1))) return std::nullopt;
  const std::uint8_t version = d[body];
  std::uint64_t size_at, value_at;
  if (version == 1 || version == 2) {
    // Version 2 has no size or value when the fill value is not defined; the
    // bytes there belong to whatever follows.
    if (version == 2 && (!reaches(d, sat_add(body, 4)) || d[body + 3] == 0)) return std::nullopt;
    size_at = body + 4;
    value_at = body + 8;
  } else if (version == 3) {
    if (!reaches(d, sat_add(body, 2)) || (d[body + 1] & 0x20) == 0) return std::nullopt;
    size_at = body + 2;
    value_at = body + 6;
  } else {
    return std::nullopt;
  }
  if (!reaches(d, sat_add(size_at, 4))) return std::nullopt;
  const std::uint64_t size = le(d, size_at, 4);
  if (!reaches(d, sat_add(value_at, size))) return std::nullopt;
  return std::vector<std::uint8_t>(d.begin() + value_at, d.begin() + value_at + size);
}

H5Result<DataLayout> parse_layout(FileView d, std::uint64_t body) {
  constexpr std::string_view what = "data layout";
  if (auto r = require(d, sat_add(body, 1), what); !r) return std::unexpected(r.error());
  if (d[body] != 3) return unsupported(fmt::format("data layout version {}", d[body]));
  if (auto r = require(d, sat_add(body, 2), what); !r) return std::unexpected(r.error());
  const std::uint8_t cls = d[body + 1];
  if (cls == 0) return unsupported("compact layout");
  if (cls == 1) {
    const std::uint64_t size_at = body + 2 + d.offset_size;
    if (auto r = require(d, sat_add(size_at, d.length_size), what); !r) return std::unexpected(r.error());
    return Contiguous{address_at(d, body + 2), length_at(d, size_at)};
  }
  if (cls != 2) return unsupported(fmt::format("layout class {}", cls));
  if (auto r = require(d, sat_add(body, 3), what); !r) return std::unexpected(r.error());
  const unsigned rank = d[body + 2];
  const std::uint64_t sizes_at = body + 3 + d.offset_size;
  if (auto r = require(d, sizes_at, what); !r) return std::unexpected(r.error());
  Chunked c{address_at(d, body + 3), {}};
  // The last size is the element size, not a chunk dimension.
  const unsigned fields = std::max(rank, 1u);
  for (unsigned i = 0; i < fields; ++i) {
    const std::uint64_t at = sizes_at + std::uint64_t{i} * 4;
    if (auto r = require(d, at + 4, what); !r) return std::unexpected(r.error());
    if (i + 1 < rank) c.chunk_dims.push_back(static_cast<std::uint32_t>(le(d, at, 4)));
  }
  return c;
}

H5Result<std::vector<std::uint16_t>> parse_filters(ByteView d, std::uint64_t body) {
  constexpr std::string_view what = "filter pipeline";
  if (auto r = require(d, sat_add(body, 2), what); !r) return std::unexpected(r.error());
  const std::uint8_t version = d[body];
  const unsigned count = d[body + 1];
  if (version != 1 && version != 2) return unsupported(fmt::format("filter pipeline version {}", version));
  std::uint64_t p = body + (version == 1 ? 8 : 2);
  std::vector<std::uint16_t> ids;
  for (unsigned f = 0; f < count; ++f) {
    if (auto r = require(d, sat_add(p, 2), what); !r) return std::unexpected(r.error());
    const auto id = static_cast<std::uint16_t>(le(d, p, 2));
    p += 2;
    std::uint64_t name_length = 0;
    if (version == 1 || id >= 256) {
      if (auto r = require(d, sat_add(p, 2), what); !r) return std::unexpected(r.error());
      name_length = le(d, p, 2);
      p += 2;
    }
    if (auto r = require(d, sat_add(p, 4), what); !r) return std::unexpected(r.error());
    const std::uint64_t values = le(d, p + 2, 2);  // after the flags
    p += 4;
    p = sat_add(p, version == 1 ? pad8(name_length) : name_length);
    p = sat_add(p, values * 4 + (version == 1 && values % 2 ? 4 : 0));
    if (auto r = require(d, p, what); !r) return std::unexpected(r.error());
    ids.push_back(id);
  }
  return ids;
}

// One leaf entry of the chunk B-tree.
struct ChunkRecord {
  std::vector<std::uint64_t> offsets;
  std::uint64_t address = 0;
  std::uint64_t size = 0;
  std::uint32_t filter_mask = 0;
};

H5Result<std::vector<ChunkRecord>> walk_chunk_tree(FileView d, std::uint64_t root, std::size_t rank,
                                                   std::uint64_t max_chunks) {
  constexpr std::string_view what = "chunk B-tree node";
  const std::uint64_t key_size = 8 + (rank + 1) * 8;
  std::vector<ChunkRecord> chunks;
  std::vector<std::uint64_t> stack{root};
  std::size_t nodes = 0, entries = 0;
  while (!stack.empty()) {
    const std::uint64_t n = stack.back();
    stack.pop_back();
    if (n == kUndefined) continue;
    if (++nodes > kMaxTreeNodes) return unsupported("chunk B-tree with >4096 nodes");
    if (auto r = require(d, sat_add(n, 4), what); !r) return std::unexpected(r.error());
    if (!has_signature(d, n, "TREE")) return h5fail(BadSignature{four_bytes(d, n), "B-tree"});
    if (auto r = require(d, n + 5, what); !r) return std::unexpected(r.error());
    if (d[n + 4] != 1) return unsupported(fmt::format("B-tree node type {}", d[n + 4]));
    // Signature, type, level, entries used, then the two sibling addresses.
    const std::uint64_t keys = n + 8 + 2 * std::uint64_t{d.offset_size};
    if (auto r = require(d, keys, what); !r) return std::unexpected(r.error());
    const std::uint8_t level = d[n + 5];
    const std::uint64_t used = le(d, n + 6, 2);
    const std::uint64_t stride = key_size + d.offset_size;
    for (std::uint64_t i = 0; i < used; ++i) {
      const std::uint64_t key = keys + i * stride;
      if (auto r = require(d, sat_add(key, stride), what); !r) return std::unexpected(r.error());
      const std::uint64_t child = address_at(d, key + key_size);
      if (++entries > kMaxTreeEntries)
        return unsupported(fmt::format("chunk B-tree with >{} entries", kMaxTreeEntries));
      if (level > 0) {
        stack.push_back(child);
        continue;
      }
      // A tree naming more chunks than the extent has places repeats itself.
      if (chunks.size() >= max_chunks) return unsupported("chunk B-tree with more chunks than the dataset");
      ChunkRecord c;
      c.size = le(d, key, 4);
      c.filter_mask = static_cast<std::uint32_t>(le(d, key + 4, 4));
      c.offsets.reserve(rank);
      for (std::size_t k = 0; k < rank; ++k) c.offsets.push_back(le(d, key + 8 + k * 8, 8));
      c.address = child;
      chunks.push_back(std::move(c));
    }
  }
  return chunks;
}

// One zlib stream, inflated to at most the chunk's nominal size: a stream that
// would go on past it is refused rather than followed.
H5Result<std::vector<std::uint8_t>> inflate_chunk(std::span<const std::uint8_t> in, std::uint64_t nominal) {
  std::vector<std::uint8_t> out;
  // Deflate expands at most about 1032 to 1, so this is all a valid stream
  // can need; it grows only for a stream that is out to exceed its chunk.
  const std::uint64_t first =
      std::min<std::uint64_t>(nominal, detail::sat_add(detail::sat_mul(in.size(), 1032), 1024));
  const auto r = base::decompress(base::Compression::zlib, in, out, static_cast<std::size_t>(nominal),
                                  std::max<std::size_t>(1, static_cast<std::size_t>(first)));
  switch (r.status) {
    case base::DecompressStatus::complete:
      return out;
    case base::DecompressStatus::over_cap:
      return h5fail(FilterFailed{fmt::format("deflate: chunk inflates past its {} bytes", nominal)});
    case base::DecompressStatus::truncated:
      return h5fail(FilterFailed{"deflate: truncated deflate stream"});
    case base::DecompressStatus::corrupt:
      return h5fail(FilterFailed{"deflate: corrupt deflate stream"});
    case base::DecompressStatus::failed:
      break;
  }
  return h5fail(FilterFailed{r.code == Z_MEM_ERROR ? "deflate: out of memory"
                                                   : "deflate: cannot start the decompressor"});
}

std::vector<std::uint8_t> unshuffle(std::vector<std::uint8_t> in, std::uint64_t s) {
  if (s < 2 || in.size() < s) return in;
  const std::uint64_t n = in.size() / s;
  std::vector<std::uint8_t> out(in.size());
  for (std::uint64_t b = 0; b < s; ++b) {
    const std::uint8_t* src = in.data() + b * n;
    for (std::uint64_t j = 0; j < n; ++j) out[j * s + b] = src[j];
  }
  std::copy(in.begin() + n * s, in.end(), out.begin() + n * s);
  return out;
}

// Undoes the pipeline, last filter first, leaving out those the chunk's
// filter mask marks as not applied.
H5Result<std::vector<std::uint8_t>> undo_filters(std::vector<std::uint8_t> data,
                                                 const std::vector<std::uint16_t>& filters,
                                                 std::uint32_t mask, std::uint64_t s, std::uint64_t nominal) {
  for (std::size_t i = filters.size(); i-- > 0;) {
    if (i < 32 && (mask >> i) & 1) continue;
    switch (filters[i]) {
      case filter_id::fletcher32:
        data.resize(data.size() >= 4 ? data.size() - 4 : 0);
        break;
      case filter_id::shuffle:
        data = unshuffle(std::move(data), s);
        break;
      case filter_id::deflate: {
        auto out = inflate_chunk(data, nominal);
        if (!out) return std::unexpected(out.error());
        data = std::move(*out);
        break;
      }
      default:
        return unsupported(fmt::format("filter id {}", filters[i]));
    }
  }
  return data;
}

// Copies the rows of a decoded chunk that lie inside the dataset and marks
// the elements it covers.
void place_chunk(std::span<const std::uint8_t> chunk, const ChunkRecord& rec, const DatasetInfo& info,
                 const std::vector<std::uint32_t>& cdims, std::uint64_t s, std::vector<std::uint8_t>& raw,
                 std::vector<std::uint8_t>& covered, std::uint64_t& covered_count) {
  const std::size_t k = cdims.size();
  const auto& dims = info.dims;
  if (k == 0 || k != dims.size() || s == 0 || cdims[k - 1] == 0) return;
  std::uint64_t rows = 1;
  for (std::size_t d = 0; d + 1 < k; ++d) rows *= cdims[d];
  if (rows == 0) return;
  const std::uint64_t last = dims[k - 1], o_last = rec.offsets[k - 1];
  if (o_last >= last) return;
  const std::uint64_t row_elems = cdims[k - 1];
  const std::uint64_t inside = std::min<std::uint64_t>(row_elems, last - o_last);
  std::vector<std::uint64_t> idx(k, 0);
  for (std::uint64_t r = 0; r < rows; ++r) {
    if (r > 0) {
      for (std::size_t d = k - 1; d-- > 0;) {
        if (++idx[d] < cdims[d]) break;
        idx[d] = 0;
      }
    }
    bool outside = false;
    std::uint64_t element = 0;
    for (std::size_t d = 0; d < k; ++d) {
      const std::uint64_t coord = d + 1 < k ? rec.offsets[d] + idx[d] : o_last;
      if (d + 1 < k && (coord < rec.offsets[d] || coord >= dims[d])) outside = true;
      element = element * dims[d] + coord;
    }
    const std::uint64_t src = r * row_elems * s;
    // Rows run in source order with the first index slowest: once the data
    // or the first dimension is passed, no later row lies inside.
    if (src >= chunk.size() || (k > 1 && rec.offsets[0] + idx[0] >= dims[0])) break;
    if (outside) continue;
    const std::uint64_t dst = element * s;
    if (dst >= raw.size()) continue;
    std::uint64_t bytes = inside * s;
    bytes = std::min({bytes, chunk.size() - src, raw.size() - dst});
    std::copy_n(chunk.begin() + src, bytes, raw.begin() + dst);
    const std::uint64_t whole = std::min<std::uint64_t>(
        s == 0 ? 0 : bytes / s, covered.size() - std::min<std::uint64_t>(element, covered.size()));
    if (covered.empty()) continue;  // only a fill value needs to know
    for (std::uint64_t e = element; e < element + whole; ++e) {
      covered_count += covered[e] == 0;
      covered[e] = 1;
    }
  }
}

template <class T>
void convert_as(std::span<const std::uint8_t> raw, const DatasetInfo& info, std::uint64_t n,
                std::vector<double>& out) {
  static_assert(std::endian::native == std::endian::little);
  const double scale = info.scale_factor.value_or(1.0), offset = info.add_offset.value_or(0.0);
  const std::uint8_t* p = raw.data();
  out.resize(n);
  double* o = out.data();
  if (info.fill) {
    const double fill = *info.fill, nan = std::nan("");
    for (std::uint64_t i = 0; i < n; ++i) {
      T x;
      std::memcpy(&x, p + i * sizeof(T), sizeof(T));
      const double v = static_cast<double>(x);
      o[i] = v == fill ? nan : v * scale + offset;
    }
  } else {
    for (std::uint64_t i = 0; i < n; ++i) {
      T x;
      std::memcpy(&x, p + i * sizeof(T), sizeof(T));
      o[i] = static_cast<double>(x) * scale + offset;
    }
  }
}

// Whether convert_elements reads elements of this type as numbers; any other
// size reads as NaN.
bool convertible(const NumericType& t) {
  if (t.numeric_class == NumericClass::FloatingPoint) return t.size == 4 || t.size == 8;
  return t.size == 1 || t.size == 2 || t.size == 4 || t.size == 8;
}

// Raw elements to values: the fill value becomes NaN, the rest is packed as
// v * scale_factor + add_offset.
void convert_elements(const DatasetInfo& info, std::span<const std::uint8_t> raw, std::uint64_t n,
                      std::vector<double>& out) {
  const NumericType& t = info.datatype;
  if (t.numeric_class == NumericClass::FloatingPoint) {
    if (t.size == 4) return convert_as<float>(raw, info, n, out);
    if (t.size == 8) return convert_as<double>(raw, info, n, out);
  } else if (t.is_signed) {
    if (t.size == 1) return convert_as<std::int8_t>(raw, info, n, out);
    if (t.size == 2) return convert_as<std::int16_t>(raw, info, n, out);
    if (t.size == 4) return convert_as<std::int32_t>(raw, info, n, out);
    if (t.size == 8) return convert_as<std::int64_t>(raw, info, n, out);
  } else {
    if (t.size == 1) return convert_as<std::uint8_t>(raw, info, n, out);
    if (t.size == 2) return convert_as<std::uint16_t>(raw, info, n, out);
    if (t.size == 4) return convert_as<std::uint32_t>(raw, info, n, out);
    if (t.size == 8) return convert_as<std::uint64_t>(raw, info, n, out);
  }
  out.assign(n, std::nan(""));  // sizes the reader cannot convert
}

}  // namespace

H5Result<DatasetInfo> read_dataset_info(const Hdf5File& file, std::string_view path) {
  const FileView d = file.view();
  auto address = resolve_object_path(file, path);
  if (!address) return std::unexpected(address.error());
  auto messages = read_object_header(d, *address);
  if (!messages) return std::unexpected(messages.error());

  DatasetInfo info;
  std::optional<NumericType> type;
  std::optional<DataLayout> layout;
  std::optional<std::vector<std::uint8_t>> fill;
  for (const auto& m : *messages) {
    switch (m.type) {
      case message_type::dataspace: {
        auto dims = parse_dataspace_message(d, m.body);
        if (!dims) return std::unexpected(dims.error());
        info.dims = std::move(*dims);
        break;
      }
      case message_type::datatype: {
        auto t = parse_datatype_message(d, m.body);
        if (!t) return std::unexpected(t.error());
        type = *t;
        break;
      }
      case message_type::fill_value:
        fill = fill_bytes(d, m.body);
        break;
      case message_type::data_layout: {
        auto l = parse_layout(d, m.body);
        if (!l) return std::unexpected(l.error());
        layout = std::move(*l);
        break;
      }
      case message_type::filter_pipeline: {
        auto f = parse_filters(d, m.body);
        if (!f) return std::unexpected(f.error());
        info.filters = std::move(*f);
        break;
      }
      default:
        break;
    }
  }
  auto attrs = collect_attributes(d, *address);
  if (!attrs) return std::unexpected(attrs.error());
  std::optional<double> fill_attr;
  bool unsigned_attr = false;
  for (const auto& a : *attrs) {
    const auto* n = a.value ? std::get_if<Number>(&*a.value) : nullptr;
    const std::optional<double> v = n ? std::optional<double>(n->value) : std::nullopt;
    if (a.name == "scale_factor") info.scale_factor = v;
    if (a.name == "add_offset") info.add_offset = v;
    if (a.name == "_FillValue") fill_attr = v;
    if (a.name == "_Unsigned") {
      const auto* t = a.value ? std::get_if<Text>(&*a.value) : nullptr;
      unsigned_attr = t && t->value == "true";
    }
  }
  if (!type) return unsupported("dataset with no datatype");
  if (!layout) return unsupported("dataset with no layout");
  info.datatype = *type;
  info.layout = std::move(*layout);
  // netCDF's convention for unsigned data stored in a signed type (satellite
  // products pack 0..65535 into shorts): the bits are read unsigned, and so is
  // a negative _FillValue attribute written in the signed type.
  if (unsigned_attr && type->numeric_class == NumericClass::FixedPoint && type->is_signed) {
    info.datatype.is_signed = false;
    if (fill_attr && *fill_attr < 0 && type->size < 8) *fill_attr += std::ldexp(1.0, 8 * static_cast<int>(type->size));
  }
  if (fill_attr) {
    info.fill = fill_attr;
  } else if (fill) {
    info.fill = fill->size() >= type->size ? element_to_double(info.datatype, *fill) : std::nan("");
  }
  if (info.fill && std::isnan(*info.fill)) info.fill.reset();
  return info;
}

H5Result<std::vector<double>> read_hdf5_dataset_data(const Hdf5File& file, std::string_view path) {
  const FileView d = file.view();
  auto info_r = read_dataset_info(file, path);
  if (!info_r) return std::unexpected(info_r.error());
  const DatasetInfo& info = *info_r;
  std::uint64_t total = 1;
  for (auto v : info.dims) total = sat_mul(total, v);
  const std::uint64_t s = info.datatype.size;

  std::span<const std::uint8_t> raw;
  std::vector<std::uint8_t> assembled;
  std::vector<std::uint8_t> covered;  // chunked only: elements some chunk wrote
  std::uint64_t covered_count = 0;
  if (const auto* c = std::get_if<Contiguous>(&info.layout)) {
    const std::uint64_t end = sat_add(c->address, c->size);
    if (!reaches(d, end)) return h5fail(Truncated{end == kUndefined ? 0 : end, d.size(), "contiguous data"});
    raw = d.subspan(c->address, c->size);
  } else {
    const auto& ch = std::get<Chunked>(info.layout);
    // The extent alone sizes the output, so it is bounded before anything is allocated.
    if (total > kMaxDatasetElements || sat_mul(total, s) > kMaxDatasetBytes)
      return unsupported(fmt::format("dataset of {} elements of {} bytes", total, s));
    std::uint64_t nominal = s;
    for (auto c : ch.chunk_dims) nominal = sat_mul(nominal, c);
    if (nominal > kMaxDatasetBytes) return unsupported(fmt::format("chunk of {} bytes", nominal));
    std::uint64_t places = 1;
    if (!ch.chunk_dims.empty() && ch.chunk_dims.size() == info.dims.size()) {
      for (std::size_t i = 0; i < info.dims.size(); ++i)
        places = ch.chunk_dims[i] == 0
                     ? 0
                     : sat_mul(places, (info.dims[i] + ch.chunk_dims[i] - 1) / ch.chunk_dims[i]);
    } else {
      places = kMaxTreeEntries;
    }
    std::vector<ChunkRecord> chunks;
    std::uint64_t decoded_total = 0;
    if (ch.btree_address != kUndefined) {
      auto walked = walk_chunk_tree(d, ch.btree_address, ch.chunk_dims.size(), places);
      if (!walked) return std::unexpected(walked.error());
      chunks = std::move(*walked);
    }
    // One chunk the size of the whole dataset (how radar sweeps are usually
    // stored) is the raw data as it stands.
    const bool one_whole_chunk =
        chunks.size() == 1 && nominal == total * s &&
        std::equal(ch.chunk_dims.begin(), ch.chunk_dims.end(), info.dims.begin(), info.dims.end()) &&
        std::all_of(chunks[0].offsets.begin(), chunks[0].offsets.end(), [](auto o) { return o == 0; });
    // Places no chunk was written to read as the fill value, but only so
    // many: a dataspace declared far beyond the chunks stored would size the
    // assembly and the values by what the file does not hold.
    std::uint64_t chunk_elements = 1;
    for (auto c : ch.chunk_dims) chunk_elements = sat_mul(chunk_elements, c);
    if (total > sat_add(sat_mul(chunks.size(), chunk_elements), kMaxUnwrittenElements)) {
      return unsupported(fmt::format("dataset of {} elements with {} chunks of {} elements stored", total,
                                     chunks.size(), chunk_elements));
    }
    // Elements no number has the size of read as NaN whatever the chunks
    // hold, so their bytes (megabytes each, where a type says so) are never
    // gathered.
    if (!convertible(info.datatype)) return std::vector<double>(total, std::nan(""));
    if (!one_whole_chunk) {
      assembled.assign(total * s, 0);
      if (info.fill) covered.assign(total, 0);
    }
    for (const auto& rec : chunks) {
      const std::uint64_t end = sat_add(rec.address, rec.size);
      if (!reaches(d, end)) return h5fail(Truncated{end, d.size(), "chunk data"});
      std::vector<std::uint8_t> stored(d.begin() + rec.address, d.begin() + end);
      auto decoded = undo_filters(std::move(stored), info.filters, rec.filter_mask, s, nominal);
      if (!decoded) return std::unexpected(decoded.error());
      // Each chunk is held to its nominal size; this holds the sum, which
      // many entries naming one small, highly compressed stream would inflate.
      decoded_total += decoded->size();
      if (decoded_total > kMaxDecodedBytes)
        return unsupported(fmt::format("chunks inflating to more than {} bytes", kMaxDecodedBytes));
      if (one_whole_chunk && decoded->size() == total * s) {
        assembled = std::move(*decoded);
      } else {
        if (assembled.size() != total * s) {
          assembled.assign(total * s, 0);
          if (info.fill) covered.assign(total, 0);
        }
        place_chunk(*decoded, rec, info, ch.chunk_dims, s, assembled, covered, covered_count);
      }
    }
    raw = assembled;
  }

  const std::uint64_t n = std::min(s == 0 ? raw.size() : raw.size() / s, total);
  std::vector<double> values;
  convert_elements(info, raw, n, values);
  // A place no chunk was written to holds the fill value.
  if (!covered.empty() && info.fill && covered_count < n) {
    for (std::uint64_t i = 0; i < n; ++i)
      if (!covered[i]) values[i] = std::nan("");
  }
  return values;
}

}  // namespace hdf5lite
