#pragma once
// The newest national MRMS mosaic of one product: a listing of today's (then
// yesterday's) folder in the public bucket, the last key, a gzip download,
// one GRIB2 message decoded onto its latitude-longitude grid.

#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {

inline constexpr std::string_view kMrmsBucket = "noaa-mrms-pds";
inline constexpr std::string_view kMrmsComposite = "CONUS/MergedReflectivityQCComposite_00.50";

// A listing page of 2000 keys is well under this; a national file is a few
// megabytes compressed and 7000 x 3500 four-byte values inflated.
inline constexpr std::uint64_t kMaxMrmsListingBytes = 8ull << 20;
inline constexpr std::uint64_t kMaxMrmsObjectBytes = 64ull << 20;
inline constexpr std::size_t kMaxMrmsInflatedBytes = 256ull << 20;

// `product` is the path in the bucket ("CONUS/MESH_00.50"). The newest key of
// each product is remembered for the process, so later listings ask only for
// keys after it. A listing that fails is an error, not an empty day.
base::Result<ModelGrid> fetch_latest_mrms_grid(const base::HttpClient& client, std::string_view product,
                                               const base::Clock& clock = base::clock());

// The reader's steps after the download, for a body already in memory.
base::Result<ModelGrid> decode_mrms_gzip(std::string_view gzip_body);

// Forgets every remembered key (tests).
void clear_mrms_key_cache();

}  // namespace dezova
