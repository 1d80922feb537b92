/*
 * Picks a GL-free backend or an SDL window, passing on the reason when the window cannot open.
 */
#include "engine/app/open_backend.h"

#include <glm/glm.hpp>

#include "engine/app/sdl/app_window.h"
#include "engine/app/headless_backend.h"

namespace engine {

Result<std::unique_ptr<AppBackend>> OpenBackend(const BackendOptions& options) {
  if (options.headless && !options.pictures)
    return std::make_unique<HeadlessBackend>(glm::ivec2(options.width, options.height));
  WindowOptions w;
  w.width = options.width;
  w.height = options.height;
  w.headless = options.headless;
  // Headless gets here only with pictures wanted, so RequestDraw picks the frames; otherwise it
  // has no effect.
  w.drawOnRequest = options.headless;
  auto window = AppWindow::Create(w);
  if (!window) return Fail(std::move(window).error());
  return std::move(*window);
}

}  // namespace engine
