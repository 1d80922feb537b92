/*
 * Filters a mesh's index list down to what can be drawn and splits long lists into chunks with
 * bounding spheres. MeshLayoutCache runs both steps when a mesh is new or its version has moved
 * on, and keeps the result until Evict. Chunk positions count within the filtered list, not the
 * mesh's own indices.
 */
#include "engine/render/mesh_layout.h"

#include <algorithm>

#include "engine/render/mesh.h"

namespace engine {

void ValidIndices(const Mesh& mesh, std::vector<std::uint32_t>& out) {
  out.clear();
  out.reserve(mesh.indices.size());
  const std::size_t n = mesh.positions.size();
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
    if (mesh.indices[t] < n && mesh.indices[t + 1] < n && mesh.indices[t + 2] < n)
      out.insert(out.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(t),
                 mesh.indices.begin() + static_cast<std::ptrdiff_t>(t + 3));
}

namespace {

void CutIntoChunks(const Mesh& mesh, const std::vector<std::uint32_t>& indices, std::vector<MeshLayout::Chunk>& chunks) {
  chunks.clear();
  constexpr std::size_t kChunkTriangles = 128;
  // Up to 512 triangles the mesh stays whole and chunks stays empty; 513 give four chunks of 128
  // and a last one of 1.
  if (indices.size() / 3 <= 4 * kChunkTriangles) return;
  for (std::size_t first = 0; first < indices.size(); first += kChunkTriangles * 3) {
    const std::size_t end = std::min(indices.size(), first + kChunkTriangles * 3);
    glm::vec3 lo = mesh.positions[indices[first]], hi = lo;
    for (std::size_t k = first; k < end; ++k) {
      lo = glm::min(lo, mesh.positions[indices[k]]);
      hi = glm::max(hi, mesh.positions[indices[k]]);
    }
    chunks.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end - first), (lo + hi) * 0.5f,
                      glm::length(hi - lo) * 0.5f});
  }
}

}  // namespace

const MeshLayout& MeshLayoutCache::Get(const std::shared_ptr<const Mesh>& mesh, std::int64_t frame) {
  MeshLayout& l = layouts_[mesh->id()];
  l.lastUsed = frame;
  // A new entry has version 0 while meshes start at 1, so it falls through to the build.
  if (l.version == mesh->version() && !l.source.expired()) return l;
  l.source = mesh;
  l.version = mesh->version();
  ValidIndices(*mesh, indices_);
  l.count = static_cast<std::uint32_t>(indices_.size());
  CutIntoChunks(*mesh, indices_, l.chunks);
  return l;
}

void MeshLayoutCache::Evict(std::int64_t frame, std::int64_t unusedFrames) {
  std::erase_if(layouts_, [&](const auto& entry) {
    // With unusedFrames 60, a layout last used in frame 100 stays at 160 and goes at 161.
    return entry.second.source.expired() || frame - entry.second.lastUsed > unusedFrames;
  });
}

}  // namespace engine
