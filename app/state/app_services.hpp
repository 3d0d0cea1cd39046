#pragma once
// The platform services of the application record: the runtime every task
// runs on, the shared HTTP clients, the tile store, the map renderer, the
// window's repaint hook, the release check and the cloud sign-in. A window
// that starts nothing never needs this header.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include "app/render/ui_texture.hpp"
#include "app/notify/toast.hpp"
#include "app/sync/session.hpp"
#include "app/tasks/off_frame.hpp"
#include "app/tasks/release_check.hpp"
#include "base/clock.hpp"
#include "base/channel.hpp"
#include "dezova/feeds/nws_points.hpp"

namespace base {
class Runtime;
class HttpClient;
}  // namespace base

namespace gustline {

// A file dialog's outcome for the toast list.
struct DialogToast {
  std::string text;
  ToastKind kind = ToastKind::Info;
};

class MapRenderer;
class MqttService;
struct AppSettings;
struct AppUi;
struct TileStore;

// The window's blocking pool: its jobs wait on the network and the disk far
// more than they compute. The radar downloads' two lanes hold four of these
// threads at most, so two always serve listings, searches and dialogs.
inline constexpr int kWindowBlockingThreads = 6;

struct AppServices {
  // The clock the record hands its tasks and alert rules: the process clock
  // (which a test run can set), or a test's own.
  base::Clock* clock = &base::clock();
  std::unique_ptr<base::Runtime> runtime;
  // The neighbour-frame downloads' share of the runtime's pool (made by the
  // first one): stalled ones cannot starve the window's other fetches.
  std::unique_ptr<base::BlockingLane> prefetch_lane;
  // The same for the downloads of the frame on screen and the newest volume:
  // with those stalled too, listings, F5 and the place search keep threads.
  std::unique_ptr<base::BlockingLane> volume_lane;
  std::shared_ptr<base::HttpClient> http_client;  // every task the frame starts
  std::shared_ptr<base::HttpClient> tile_client;  // the User-Agent client of the vector tiles
  // The weather service's point metadata, asked once for the readers of a
  // point (a forecast click's forecast and nearest station).
  std::shared_ptr<dezova::NwsPointLookup> nws_points = std::make_shared<dezova::NwsPointLookup>();
  std::shared_ptr<TileStore> tile_store;
  std::function<void()> repaint;
  // The MQTT relay and status poll, following the settings (none in a record built by hand).
  std::shared_ptr<MqttService> mqtt;
  // GPU resources of the map (the window's context must be current when
  // they are released).
  std::shared_ptr<MapRenderer> renderer;
  // The windows' pictures by name ("xsection", "cappi", ...), released with
  // the renderer's resources.
  UiTextures ui_textures;

  // The release check's result channel (both ends, for the record's life)
  // and what it said.
  std::shared_ptr<base::Channel<ReleaseStatus>> release_results = base::make_channel<ReleaseStatus>();
  ReleaseStatus release_check;

  // The cloud sign-in and settings sync: tokens, bookkeeping, status line,
  // the pending sign-in and the channel of the running task.
  CloudSession cloud;

  // The file dialogs run on the blocking pool: what they leave for a toast,
  // and the stop that closes a dialog still open when the record goes.
  std::shared_ptr<base::Channel<DialogToast>> dialog_toasts = base::make_channel<DialogToast>();
  std::stop_source dialog_stop;

  // The user's own files the frame asks for (a colour table saved, what an
  // import copies in, a reading page): written off the frame one at a time in
  // the order asked, and queued, never replaced, since each names a file of
  // its own. Each answer comes back through its asker's channel.
  OffFrameWriter user_file_writer;
  // What an imported file leaves for the frame once its copies are written
  // (app/frame/picked_files).
  using PickedFileFinish = std::function<void(AppUi&, AppSettings&)>;
  std::shared_ptr<base::Channel<PickedFileFinish>> picked_file_answers =
      base::make_channel<PickedFileFinish>();
};

}  // namespace gustline
