#pragma once
// An OpenGL 3.3 core context without any window: Mesa's surfaceless EGL
// platform, or a 1 x 1 pbuffer on the default display where that is missing.

#include <memory>
#include <string>

#include "base/result.hpp"

namespace gustline {

class HeadlessGpuDevice {
 public:
  HeadlessGpuDevice(HeadlessGpuDevice&&) noexcept;
  HeadlessGpuDevice& operator=(HeadlessGpuDevice&&) noexcept;
  ~HeadlessGpuDevice();

  // The GL renderer string ("llvmpipe (LLVM ...)" on a machine without a GPU).
  const std::string& adapter_name() const { return adapter_name_; }
  // Makes the context current on the calling thread.
  base::Status make_current() const;

 private:
  friend base::Result<HeadlessGpuDevice> create_headless_gpu_device();
  struct Egl;
  HeadlessGpuDevice();
  std::unique_ptr<Egl> egl_;
  std::string adapter_name_;
};

// True when GUSTLINE_GPU_FALLBACK is set to any valid UTF-8 text, the empty
// text included.
bool gpu_fallback_forced();

// Creates the context and makes it current on the calling thread. With the
// fallback forced, Mesa's software rasteriser is asked for.
base::Result<HeadlessGpuDevice> create_headless_gpu_device();

}  // namespace gustline
