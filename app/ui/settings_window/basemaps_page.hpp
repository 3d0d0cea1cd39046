#pragma once
// The Basemaps page: the keys and addresses of the optional outside
// services (raster basemap providers, the "Custom" tile template with its
// zoom limit and credit line, personal weather stations, crowd reports,
// webcams, air quality, a field mill). Every control edits its settings
// key as it changes; the services read the keys on their next fetch.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings/settings.hpp"

namespace gustline {

// The warning under the template field: a text that is there but is not
// an "https://" address holding {z}, {x} and {y}.
bool custom_tile_template_warning(std::string_view url);
// The custom source's deepest zoom as its field offers it (1..22).
std::uint8_t clamp_custom_tile_max_zoom(std::uint8_t z);

void show_tile_template_field(std::string& custom_tile_url);
void show_tile_max_zoom_field(std::uint8_t& custom_tile_max_z);
void show_tile_attribution_field(std::string& custom_tile_attribution);
void show_basemaps_page(Settings& s);

}  // namespace gustline
