#pragma once
// Saved places on screen: the "Marker" popover of a clicked marker, the
// "Watch zone" popover of a clicked zone, and the rows of the "Location
// Markers" list with its icon cells and "➕ Add blank marker". The bodies
// edit copies and return what was pressed; the frame applies it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/records.hpp"
#include "app/state/marker_icon_textures.hpp"

namespace gustline {

inline constexpr double kMarkerRadiusMaxMi = 200.0;

// Latitude held to ±90, longitude to ±180, the radius to 0..200 mi: a typed
// value past the range is stored as the bound (and a stored one is read so).
Marker clamp_marker(Marker marker);

struct MarkerPopoverOutcome {
  std::optional<std::string> name;
  bool remove = false;
  bool show_all = false;
  bool watch = false;
  bool operator==(const MarkerPopoverOutcome&) const = default;
};
// The name field, "35.1234, -97.5000", "✖ Remove", "All markers…" and,
// for a link that is not only white space, "▶ Watch" (its tooltip the link
// as stored, drawn unformatted).
MarkerPopoverOutcome show_marker_popover_body(const Marker& marker);

struct ZonePopoverOutcome {
  std::optional<std::string> name;
  bool remove = false;
};
ZonePopoverOutcome show_watch_zone_popover_body(const AlertPolygon& zone);

// "City, address, or place" and "🔍 Search" on one line; while a search
// runs the button reads "Searching…" and is disabled. The button or Enter
// asks for the address trimmed; one of only white space asks for nothing.
struct AddressSearchRowOutcome {
  std::optional<std::string> address;  // the field as typed this frame
  std::optional<std::string> request;  // the trimmed address to search
};
AddressSearchRowOutcome show_address_search_row(const std::string& address, bool searching);

// What the markers page shows above the list: the address being typed,
// whether its search runs, and the frame's last word on it (empty: none).
struct MarkerAddressView {
  std::string address;
  bool searching = false;
  std::string message;
};

struct MarkerListOutcome {
  AddressSearchRowOutcome address;             // "Add by address"
  std::optional<std::vector<Marker>> markers;  // the rows as edited, held in range
  std::optional<std::size_t> home_choice;
  std::optional<std::size_t> removal;
  std::optional<std::size_t> browse_icon;  // "Browse…" of this row: a file pick
  bool add_blank = false;
};
MarkerListOutcome show_location_markers(const MarkerAddressView& address, const std::vector<Marker>& markers,
                                        const MarkerIconTextures& icons);

// The removal, then the home choice (exactly one home), then a blank marker
// "Marker {n+1}" at 0, 0 with a 20 mi radius and the id `new_id`.
void apply_marker_list_outcome(std::vector<Marker>& markers, const MarkerListOutcome& outcome,
                               std::string new_id);
// A marker index the frame keeps, after `removed` was taken out: cleared
// when it was that one, one lower when it was later.
std::optional<std::size_t> marker_index_after_removal(std::optional<std::size_t> index, std::size_t removed);

}  // namespace gustline
