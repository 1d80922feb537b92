/*
 * Opens the page's canvas, or a backend without graphics when headless.
 */
#include "engine/app/headless_backend.h"
#include "engine/app/open_backend.h"
#include "engine/app/web/web_backend.h"

namespace engine {

Result<std::unique_ptr<AppBackend>> OpenBackend(const BackendOptions& options) {
  // Pictures are ignored here: SaveScreenshot returns false on this backend.
  if (options.headless) return std::make_unique<HeadlessBackend>(glm::ivec2(options.width, options.height));
  auto backend = WebBackend::Create("#canvas");
  if (!backend) return Fail(std::move(backend).error());
  return std::move(*backend);
}

}  // namespace engine
