// --serve: the local server without a window, for the rest of the process.

#include "app/alerts/home_status.hpp"
#include "app/alerts/mqtt.hpp"
#include "app/main/modes.hpp"
#include "app/serve/server.hpp"
#include "app/settings/settings_file.hpp"

namespace gustline {

base::Status serve_without_window(const cmd::Serve& serve) {
  const Settings settings = load_settings();
  std::vector<WatchedPlace> places = configured_spots(settings, std::nullopt);
  MqttService mqtt;  // for as long as the server runs
  mqtt.update(settings);
  // The pictures show the map the user chose in the window.
  const BasemapKind basemap =
      settings.basemap.empty() ? BasemapKind::dark : basemap_kind_from_key(settings.basemap);
  return start_local_server(std::move(places), serve.bind, serve.port, serve.web_root,
                            serve.token.value_or(settings.serve_token), basemap);
}

}  // namespace gustline
