/*
 * Turns chunk names into ids and back, lists and downloads chunks, and finds the volume a site is
 * writing now. Downloads go by key, and the id handed back is parsed again so that it carries the
 * upload time of the object received. To find the newest volume, get_latest_volume lists the
 * site's folders, ring_order lines them up from oldest to newest as far as the gaps show, and
 * search bisects them by the upload time of each folder's first chunk. A probe budget bounds the
 * listings that bisection may make.
 */
#include "radar-archive/aws/realtime/chunks.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>

#include "radar-archive/aws/object_store.hpp"

namespace radar_archive {

namespace {

bool is_boundary(std::string_view s, std::size_t i) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so any other byte starts a character; the end
  // of the text counts as a boundary too.
  return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

std::optional<std::chrono::sys_seconds> parse_chunk_time(std::string_view s) {
  if (s.size() != 15 || s[8] != '-') return std::nullopt;
  return utc_from_name_fields(s.substr(0, 8), s.substr(9, 6));
}

// The last UTF-8 character of a non-empty text.
std::string_view last_character(std::string_view s) {
  // The subtraction would wrap on an empty text; parse_chunk_name has already required 20 bytes.
  std::size_t i = s.size() - 1;
  while (i > 0 && !is_boundary(s, i)) --i;
  return s.substr(i);
}

char32_t decode_character(std::string_view c) {
  auto b0 = static_cast<unsigned char>(c[0]);
  if (c.size() == 1) return b0;
  // The mask strips the length bits of the lead byte. For the two bytes C3 A9 it is 0x1F, leaving
  // 3; shifting by six and adding 0x29 gives U+00E9.
  char32_t cp = b0 & (0x7F >> c.size());
  for (std::size_t k = 1; k < c.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(c[k]) & 0x3F);
  return cp;
}

}  // namespace

char chunk_position_letter(ChunkPosition p) {
  // Indexed by the enum's value, so the letters must stay in the order Start, Intermediate, End.
  static constexpr char kLetters[] = {'S', 'I', 'E'};
  return kLetters[static_cast<std::uint8_t>(p)];
}

RadarResult<ChunkId> parse_chunk_name(std::string site, std::uint64_t volume, std::string name,
                                      std::optional<base::SysTime> upload_time) {
  std::string_view n = name;
  // 20 bytes is the shortest full name: 15 of date and time, a separator, 3 of sequence, a
  // separator and the type letter. The fixed offsets below rely on it.
  if (n.size() < 20) return std::unexpected(RadarDataError(AwsError::UnrecognizedChunkFormat{}));
  // Boundaries are checked before cutting, so no piece, nor an error that quotes it, begins or
  // ends inside a UTF-8 character.
  if (!is_boundary(n, 15)) return std::unexpected(RadarDataError(AwsError::UnrecognizedChunkDateTime{name}));
  auto date_time = parse_chunk_time(n.substr(0, 15));
  if (!date_time)
    return std::unexpected(RadarDataError(AwsError::UnrecognizedChunkDateTime{std::string(n.substr(0, 15))}));
  if (!is_boundary(n, 16) || !is_boundary(n, 19))
    return std::unexpected(RadarDataError(AwsError::UnrecognizedChunkFormat{}));
  auto seq_text = n.substr(16, 3);
  // A leading plus sign is accepted, so "+07" reads as 7.
  auto digits = seq_text.starts_with('+') ? seq_text.substr(1) : seq_text;
  auto sequence = fixed_digits(digits);
  if (!sequence || digits.empty())
    return std::unexpected(RadarDataError(AwsError::UnrecognizedChunkSequence{std::string(seq_text)}));
  auto letter = last_character(n);
  ChunkPosition position;
  if (letter == "S") {
    position = ChunkPosition::Start;
  } else if (letter == "I") {
    position = ChunkPosition::Intermediate;
  } else if (letter == "E") {
    position = ChunkPosition::End;
  } else {
    return std::unexpected(RadarDataError(AwsError::UnrecognizedChunkType{decode_character(letter)}));
  }
  // `n`, `seq_text` and `letter` are views into `name`, so it is moved only here, after their last
  // use.
  return ChunkId{std::move(site), std::move(name), volume, *sequence, *date_time, upload_time, position};
}

ChunkId make_chunk_id(std::string site, std::uint64_t volume, std::chrono::sys_seconds date_time,
                      std::uint64_t sequence, ChunkPosition position,
                      std::optional<base::SysTime> upload_time) {
  // The zero padding matches the three bytes parse_chunk_name reads and makes names sort by
  // sequence: 7 is written 007.
  auto name = fmt::format("{:%Y%m%d-%H%M%S}-{:03}-{}", date_time, sequence, chunk_position_letter(position));
  return ChunkId{std::move(site), std::move(name), volume, sequence, date_time, upload_time, position};
}

std::string chunk_key(std::string_view site, std::uint64_t volume, std::string_view name) {
  return fmt::format("{}/{}/{}", site, volume, name);
}

std::string volume_prefix(std::string_view site, std::uint64_t volume) {
  // The closing slash keeps volume 12 from also matching the keys of volume 123.
  return fmt::format("{}/{}/", site, volume);
}

RadarResult<ChunkPayloadKind> classify_chunk_payload(ByteView b) {
  if (b.size() >= 3 && b[0] == 'A' && b[1] == 'R' && b[2] == '2') return ChunkPayloadKind::Start;
  if (b.size() >= 6 && b[4] == 'B' && b[5] == 'Z') return ChunkPayloadKind::Record;
  return std::unexpected(RadarDataError(AwsError::UnrecognizedChunkFormat{}));
}

RadarResult<std::vector<ChunkId>> list_chunks_in_volume(std::string_view site, std::uint64_t volume,
                                                        std::uint64_t max_keys) {
  auto listing = list_objects(kChunksBucket, volume_prefix(site, volume), max_keys);
  if (!listing) return std::unexpected(std::move(listing.error()));
  std::vector<ChunkId> out;
  out.reserve(listing->objects.size());
  for (auto& object : listing->objects) {
    auto slash = object.key.rfind('/');
    auto name = slash == std::string::npos ? object.key : object.key.substr(slash + 1);
    auto id = parse_chunk_name(std::string(site), volume, std::move(name), object.last_modified);
    // One name that does not parse fails the whole listing; it is not skipped.
    if (!id) return std::unexpected(std::move(id.error()));
    out.push_back(std::move(*id));
  }
  return out;
}

RadarResult<DownloadedChunk> download_chunk(std::string_view site, const ChunkId& id) {
  auto object = download_object(kChunksBucket, chunk_key(site, id.volume, id.name), kChunkBodyCap);
  if (!object) return std::unexpected(std::move(object.error()));
  // An id from make_chunk_id usually has no upload time, so the id is rebuilt with the time the
  // download reported.
  auto fresh = parse_chunk_name(std::string(site), id.volume, id.name, object->object.last_modified);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  auto kind = classify_chunk_payload(object->data);
  if (!kind) return std::unexpected(std::move(kind.error()));
  auto data = *kind == ChunkPayloadKind::Start ? ChunkData::start(std::move(object->data))
                                               : ChunkData::record(std::move(object->data));
  data.number = fresh->sequence;
  return DownloadedChunk{std::move(*fresh), std::move(data)};
}

// Bisects values that rise with the index but may drop once, where the ring wraps. It first looks
// for any present value, then halves the remaining range, while `consider` remembers the best
// index seen. For 50, 60, 70, 10, 20 and a target above them all, it probes 70, moves right, sees
// 10 and 20, and still answers index 2.
RadarResult<std::optional<std::size_t>> search(std::size_t count, base::SysTime target,
                                               const SearchProbe& probe) {
  const SearchValue t = target;
  // Also keeps `count - 1` below from wrapping.
  if (count == 0) return std::optional<std::size_t>{};
  auto first = probe(0);
  if (!first) return std::unexpected(std::move(first.error()));
  SearchValue reference = *first;
  if (reference == t) return std::optional<std::size_t>(0);

  // The best index seen: the greatest value not above the target. (Keeping
  // merely the last present probe hands back the oldest volume of a full ring
  // whenever the bisection ends on the far side of the wrap.)
  std::optional<std::size_t> nearest;
  SearchValue best;
  auto consider = [&](std::size_t index, const SearchValue& v) {
    // Absent values are never taken, and on a tie the index probed first stays.
    if (v && v <= t && (!nearest || v > best)) {
      nearest = index;
      best = v;
    }
  };
  consider(0, reference);
  auto go_right = [&](const SearchValue& v) {
    if (v < t) return t < reference || reference <= v;
    if (v > t) return reference > v && reference <= t;
    return false;
  };

  std::size_t low = 0;
  std::size_t high = count;
  std::vector<std::pair<std::size_t, std::size_t>> queue{{0, count - 1}};
  bool found_present = false;
  for (std::size_t q = 0; q < queue.size() && !found_present; ++q) {
    // Copied out, because the emplace_back calls below may reallocate the queue.
    auto [l, h] = queue[q];
    if (l > h) continue;
    std::size_t mid = l + (h - l) / 2;
    auto v = probe(mid);
    if (!v) return std::unexpected(std::move(v.error()));
    if (!*v) {
      // An absent value gives no direction, so both halves are queued, the right one first. With 7
      // entries and index 3 absent, the next probes are 5 and then 1.
      queue.emplace_back(mid + 1, h);
      // Guards the unsigned `mid - 1`.
      if (mid > 0) queue.emplace_back(l, mid - 1);
      continue;
    }
    consider(mid, *v);
    if (*v == t) return nearest;
    if (go_right(*v)) {
      low = mid + 1;
    } else {
      // `high` is exclusive, unlike the inclusive ends in the queue.
      high = mid;
    }
    found_present = true;
  }
  // A step right from the last index leaves `low` equal to `count`, which must not be probed.
  if (low >= high) return nearest;
  auto at_low = probe(low);
  if (!at_low) return std::unexpected(std::move(at_low.error()));
  // Directions are now judged against the low end of the range that is left, not against index 0.
  reference = *at_low;
  consider(low, reference);
  while (low < high) {
    std::size_t mid = low + (high - low) / 2;
    auto v = probe(mid);
    if (!v) return std::unexpected(std::move(v.error()));
    consider(mid, *v);
    if (*v == t) return nearest;
    // An absent value sends the search left unless the target lies below the reference; with the
    // latest possible target it is always left.
    bool right = *v ? go_right(*v) : t < reference;
    if (right) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return nearest;
}

std::size_t latest_volume_probe_budget(std::size_t folders) {
  // A change here must be carried into kMostLiveStartListings, which holds the result for 999
  // folders as a plain 14.
  return 4 + static_cast<std::size_t>(std::bit_width(folders));
}

namespace {

// The volume numbers of the site's folders ("KLOT/123/"), in ring order
// from the one after the widest run of missing numbers: the store keeps
// only the newest part of the ring, so that is where the newest volume ends
// and the oldest begins. (A full ring has no such run; the search takes the
// wrap where it lies.)
std::vector<std::uint64_t> ring_order(std::string_view site, const std::vector<std::string>& folders) {
  std::vector<std::uint64_t> volumes;
  for (const auto& folder : folders) {
    std::string_view f(folder);
    // The length test also keeps the subtraction in the next line from wrapping. "KLOT/123/" has 9
    // bytes, and 9 - 4 - 2 leaves the 3 digits.
    if (!f.starts_with(site) || f.size() < site.size() + 2 || f[site.size()] != '/' || !f.ends_with('/')) continue;
    f = f.substr(site.size() + 1, f.size() - site.size() - 2);
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    // The number must fill the whole folder name, so "12a" is skipped.
    if (ec == std::errc{} && end == f.data() + f.size() && v >= 1 && v <= kVolumeRing) volumes.push_back(v);
  }
  // A listing sorts by text, with 10 before 2, while the gaps below need numeric neighbours.
  std::sort(volumes.begin(), volumes.end());
  volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
  if (volumes.size() < 2) return volumes;
  std::size_t widest = 0;
  std::uint64_t widest_gap = 0;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const std::uint64_t next = volumes[(i + 1) % volumes.size()];
    // Adding the ring's length first keeps the unsigned difference from wrapping. For 3, 4, 998,
    // 999 the gaps are 1, 994, 1 and 3, so the order becomes 998, 999, 3, 4.
    const std::uint64_t gap = (next + kVolumeRing - volumes[i]) % kVolumeRing;
    if (gap > widest_gap) {
      widest_gap = gap;
      widest = i;
    }
  }
  std::rotate(volumes.begin(), volumes.begin() + static_cast<std::ptrdiff_t>((widest + 1) % volumes.size()),
              volumes.end());
  return volumes;
}

}  // namespace

RadarResult<std::optional<std::uint64_t>> get_latest_volume(std::string_view site) {
  // One listing names the folders the store holds (a radar down for
  // maintenance has none); the search then bisects those alone, so the
  // number of listings grows with the logarithm of the folders, not with
  // the ring's length.
  auto listed = list_objects(kChunksBucket, fmt::format("{}/", site), std::nullopt, "/");
  if (!listed) return std::unexpected(std::move(listed.error()));
  const std::vector<std::uint64_t> volumes = ring_order(site, listed->common_prefixes);
  if (volumes.empty()) return std::optional<std::uint64_t>{};
  // A folder emptied while it is searched answers as missing, which sends
  // the search looking elsewhere; past its budget it gives up rather than
  // walk the whole ring.
  std::size_t budget = latest_volume_probe_budget(volumes.size());
  auto probe = [&](std::size_t index) -> RadarResult<SearchValue> {
    // The error leaves through `search`, so a spent budget ends the whole lookup.
    if (budget == 0) return std::unexpected(RadarDataError(AwsError::LatestVolumeNotFound{}));
    --budget;
    auto chunks = list_chunks_in_volume(site, volumes[index], 1);
    if (!chunks) return std::unexpected(std::move(chunks.error()));
    if (chunks->empty()) return SearchValue{};
    return chunks->front().upload_time;
  };
  // The latest possible time as target makes the greatest upload time seen the answer.
  auto found = search(volumes.size(), base::SysTime::max(), probe);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::optional<std::uint64_t>{};
  // The search answers with a position in `volumes`, which is turned back into a volume number
  // here.
  return std::optional<std::uint64_t>(volumes[**found]);
}

}  // namespace radar_archive
