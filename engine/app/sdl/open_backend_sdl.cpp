/*
 * A headless run without pictures leaves `error` untouched; the other cases go through
 * AppWindow::Create, where headless also sets drawOnRequest so that frames nobody asked for are
 * not drawn.
 */
#include "engine/app/open_backend.h"

#include <glm/glm.hpp>

#include "engine/app/sdl/app_window.h"
#include "engine/app/headless_backend.h"

namespace engine {

std::unique_ptr<AppBackend> OpenBackend(const BackendOptions& options, std::string& error) {
  if (options.headless && !options.pictures)
    return std::make_unique<HeadlessBackend>(glm::ivec2(options.width, options.height));
  WindowOptions w;
  w.width = options.width;
  w.height = options.height;
  w.headless = options.headless;
  w.drawOnRequest = options.headless;
  return AppWindow::Create(w, error);
}

}  // namespace engine
