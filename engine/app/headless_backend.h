#pragma once
#include <glm/glm.hpp>

#include "engine/app/app_backend.h"

namespace engine {

// A run without a window or a GL context: a simulated clock, no events of its own (the
// pointer comes from whoever drives the World, in the same screen space as a window's),
// nothing drawn. The World behaves exactly as under a window, minus the pictures.
class HeadlessBackend : public AppBackend {
 public:
  explicit HeadlessBackend(glm::ivec2 screenSize) : screen_(screenSize) {}

  void Attach(World& world) override;
  bool PumpEvents(World& world) override;
  float NextFrameDelta() override;
  void RequestDraw(World&, bool) override {}
  void Present() override {}
  [[nodiscard]] bool SaveScreenshot(const std::filesystem::path&) override { return false; }
  std::string description() const override { return " headless"; }

 private:
  glm::ivec2 screen_;
};

}  // namespace engine
