#pragma once
#include <memory>
#include <string>

#include "engine/app/app_backend.h"
#include "engine/platform/result.h"

namespace engine {

struct BackendOptions {
  int width = 540;  // screen size in points, portrait by default
  int height = 960;
  // No window and a simulated clock.
  bool headless = false;
  // Headless only: a picture will be taken, so frames can be drawn (only those asked for).
  bool pictures = false;
};

// The platform's backend for these options: an SDL window on the desktop (offscreen when
// headless with pictures), a GL-free one headless; the reason when it cannot open.
Result<std::unique_ptr<AppBackend>> OpenBackend(const BackendOptions& options);

}  // namespace engine
