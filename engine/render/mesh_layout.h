#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Mesh;

// The triangles of a mesh that can be drawn: those whose three indices lie within its
// vertices (others would make the GPU read out of bounds).
void ValidIndices(const Mesh& mesh, std::vector<std::uint32_t>& out);

// How a mesh is drawn, known without a GL context: its count of valid indices and, for a
// long mesh (a track ribbon), runs of consecutive triangles with bounds of their own, so
// the parts out of view are not sent through the pipeline.
struct MeshLayout {
  struct Chunk {
    std::uint32_t first = 0, count = 0;  // in indices
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
  };
  std::weak_ptr<const Mesh> source;
  std::uint64_t version = 0;
  std::uint32_t count = 0;
  std::vector<Chunk> chunks;
  std::int64_t lastUsed = 0;
};

// Layouts by mesh id, worked out again when a mesh's version changes.
class MeshLayoutCache {
 public:
  const MeshLayout& Get(const std::shared_ptr<const Mesh>& mesh, std::int64_t frame);
  // Drops the layouts of meshes gone or unused for `unusedFrames`.
  void Evict(std::int64_t frame, std::int64_t unusedFrames);

 private:
  std::unordered_map<std::uint64_t, MeshLayout> layouts_;
  std::vector<std::uint32_t> indices_;  // scratch
};

}  // namespace engine
