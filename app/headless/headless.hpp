#pragma once
// Entry header of the command-line jobs and headless renders: what a job needs
// to run in the shared frame and to write a map image. A new job is a
// `run_headless_x` in its own source here (declared in jobs.hpp) plus its row
// in the run-mode table; docs/design/command-line-jobs.md has the steps.

#include "app/headless/basemap.hpp"    // the basemap under a command image
#include "app/headless/frame.hpp"      // runtime, client, report and progress lines, site check
#include "app/headless/jobs.hpp"       // every job's entry point, as the dispatch calls it
#include "app/headless/offscreen.hpp"  // HeadlessFrame, headless_image_size, render_offscreen_frame
#include "app/headless/view.hpp"       // HeadlessView, camera_from_cam_env, headless_camera
