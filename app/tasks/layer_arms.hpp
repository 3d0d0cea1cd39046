#pragma once
// The arms of the layer dispatcher that do more than await one feed, split by
// family so each unit stays small. Only layer_fetch.cpp calls them.

#include "app/tasks/layer_request.hpp"
#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"

namespace gustline::layer_arms {

using Reply = base::Result<LayerPayload>;

// Grids of models, MRMS and Level III rasters.
Reply regional_field(const base::HttpClient& client, const layer_request::RegionalField& r,
                     const base::Clock& clock);
Reply hrrr_product(const base::HttpClient& client, const layer_request::HrrrProduct& r, const base::Clock& clock);
Reply global_field(const base::HttpClient& client, const layer_request::GlobalField& r, const base::Clock& clock);
Reply model_difference(const base::HttpClient& client, const layer_request::ModelDifference& r,
                       const base::Clock& clock);
Reply level3_grid(const base::HttpClient& client, const layer_request::Level3Grid& r, const base::Clock& clock);
Reply freezing_levels(const base::HttpClient& client, const layer_request::FreezingLevels& r,
                      const base::Clock& clock);
Reply snow_bands(const base::HttpClient& client, const base::Clock& clock);
Reply contours(const base::HttpClient& client, const layer_request::Contours& r, const base::Clock& clock);

// Surface observations.
Reply metar_taf(const base::HttpClient& client, const layer_request::MetarTaf& r, const base::Clock& clock);
Reply stations(const base::HttpClient& client, const layer_request::Stations& r);
Reply field_mill(const base::HttpClient& client, const layer_request::FieldMill& r);

}  // namespace gustline::layer_arms
