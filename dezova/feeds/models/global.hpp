#pragma once
// One field of a global model run (GFS from its public bucket, ECMWF's open
// data), the newest of the last five 6-hourly cycles that answers: the run's
// index gives the byte range of the one message, which is decoded and
// regridded onto 0.3-degree cells. Fetches block; run them on the runtime.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {

enum class GlobalModel : std::uint8_t { Gfs, Ecmwf };
std::string_view global_model_name(GlobalModel m);  // "GFS", "ECMWF"

// Wind10m is the eastward component alone; Precip is precipitable water from
// GFS (kg m-2) but total precipitation from ECMWF (m).
enum class GlobalField : std::uint8_t { Mslp, Height500, Temp2m, Wind10m, Precip };
std::string_view global_field_name(GlobalField f);  // "Mslp", "Height500", ...

struct GlobalModelField {
  ModelGrid grid;  // its valid time is the message's own
  base::SysTime run_time{};
  std::uint16_t step_hours = 0;
};
base::SysTime global_model_valid_time(const GlobalModelField& f);

// The newest cycle at 00/06/12/18 UTC that has begun, then the four before it.
std::vector<base::SysTime> global_candidate_cycles(base::SysTime now);

std::string global_grib_url(GlobalModel m, base::SysTime cycle, std::uint16_t step_hours);
std::string global_index_url(GlobalModel m, base::SysTime cycle, std::uint16_t step_hours);

// The digits after "key" (colons and blanks skipped) in one ECMWF index line.
std::optional<std::uint64_t> read_index_number(std::string_view line, std::string_view key);
// The byte range of the field's message: the first line naming its param and
// level type (and level 500 for the height); fails "no {field} in ECMWF index".
base::Result<IdxByteRange> find_ecmwf_index_range(std::string_view index, GlobalField field);

// The field's values in the unit the other model gives it: ECMWF's total
// precipitation in metres becomes kg m-2 (mm), so the two models compare.
float global_field_in_common_units(GlobalModel m, GlobalField f, float value);

// GFS minus ECMWF for one field, each grid first put in common units, on the
// grid both cover (`difference_model_grids`). Every GFS-ECMWF difference is
// made here, so no caller subtracts metres from kilograms.
base::Result<ModelGrid> difference_global_fields(GlobalField field, const ModelGrid& gfs,
                                                 const ModelGrid& ecmwf);

base::Result<GlobalModelField> fetch_global_model_field(const base::HttpClient& client,
                                                        std::uint16_t step_hours, GlobalField field,
                                                        GlobalModel model,
                                                        const base::Clock& clock = base::clock());

}  // namespace dezova
