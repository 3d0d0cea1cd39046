#pragma once
// The latest still picture of a camera station, fetched and decoded in the
// background and handed to the UI thread over the station layer's channel.

#include <functional>
#include <memory>
#include <string>

#include "app/image/image.hpp"
#include "base/channel.hpp"

namespace base {
class HttpClient;
}

namespace gustline {

struct CameraStill {
  std::string url;  // as in the camera record
  RgbaImage image;  // straight alpha, opaque where the picture has none
};

struct CameraStillJob {
  std::shared_ptr<base::Channel<CameraStill>> result_tx;
  std::string url;
  std::shared_ptr<const base::HttpClient> client;
  std::function<void()> repaint;
};

// Blocking; run it on the runtime. A failure is logged and sends nothing; a
// success sends the still and asks for a repaint.
void fetch_camera_still(CameraStillJob job);

}  // namespace gustline
