/*
 * Headless gets the GL-free backend even when pictures are asked for; otherwise the page's canvas
 * is used and width and height are ignored.
 */
#include "engine/app/headless_backend.h"
#include "engine/app/open_backend.h"
#include "engine/app/web/web_backend.h"

namespace engine {

std::unique_ptr<AppBackend> OpenBackend(const BackendOptions& options, std::string& error) {
  if (options.headless) return std::make_unique<HeadlessBackend>(glm::ivec2(options.width, options.height));
  return WebBackend::Create("#canvas", error);
}

}  // namespace engine
