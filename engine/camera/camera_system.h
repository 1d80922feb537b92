#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/world_system.h"

namespace engine {

class VirtualCamera;
class CameraBrain;
class Transform;

// Runs the camera pipeline once per frame after LateUpdate, when everything the cameras
// follow has moved: every enabled virtual camera places itself, then every brain picks its
// live camera and writes the real camera. A camera's state is made only when read (by a
// brain showing or blending it), so cameras off screen cost only their motion.
class CameraSystem final : public WorldSystem {
 public:
  void OnAfterLateUpdate(World& world) override;
  void OnWorldDestroying(World&) override;

  void Add(VirtualCamera& cam);
  void Remove(VirtualCamera& cam);
  void Add(CameraBrain& brain);
  void Remove(CameraBrain& brain);

  // The live camera: highest priority, of equals the one enabled last. Null when none.
  VirtualCamera* Live() const;
  const std::vector<VirtualCamera*>& cameras() const { return cameras_; }
  std::uint64_t NextSerial() { return ++serial_; }

 private:
  void SettleBelow(const Transform& mover, std::size_t count);

  std::vector<VirtualCamera*> cameras_;  // enabled ones; each removes itself on disable
  std::vector<CameraBrain*> brains_;
  std::uint64_t serial_ = 0;
};

}  // namespace engine
