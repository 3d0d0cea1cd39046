#pragma once
// The peer of a Level II decode: every record of a volume decompressed by
// libbz2 on all cores the way the decoder spreads them (one task per record,
// one reused workspace per thread), and nothing else. The decoder reads
// bzip2 with its own reader, so it may beat this.

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <atomic>

#include "base/decompress.hpp"
#include "radar-archive/volume/decode.hpp"
#include "radar-archive/volume/records.hpp"

namespace level2_bench {

// False when a record does not decompress.
inline bool decompress_records_in_parallel(const std::vector<radar_archive::VolumeRecord>& records) {
  std::atomic<bool> ok = true;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, records.size(), 1),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      thread_local base::DecompressWorkspace work(base::Bzip2Reader::library);
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        if (!radar_archive::is_compressed_record(records[i])) continue;
                        if (!radar_archive::decompress_record_into(records[i], work)) ok = false;
                      }
                    });
  return ok;
}

}  // namespace level2_bench
