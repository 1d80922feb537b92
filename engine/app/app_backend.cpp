/*
 * Blocks the caller until a frame returns false; an empty `finished` is skipped.
 */
#include "engine/app/app_backend.h"

namespace engine {

void AppBackend::Run(const std::function<bool()>& frame, const std::function<void()>& finished) {
  while (frame()) {
  }
  if (finished) finished();
}

}  // namespace engine
