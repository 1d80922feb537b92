#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/gl.h"
#include "engine/render/gl_renderer.h"

namespace engine {

// The GL objects of GlRenderer, shared by its passes.

// A linked GL program and the locations of its uniforms, looked up once each.
struct GlProgram {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  GLuint id = 0;
  std::unordered_map<std::string, GLint, Hash, std::equal_to<>> locations;
  explicit GlProgram(GLuint p) : id(p) {}
  ~GlProgram() { glDeleteProgram(id); }
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  GLint operator[](std::string_view name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    const std::string key(name);
    return locations[key] = glGetUniformLocation(id, key.c_str());
  }
};

// A mesh's vertices and valid indices on the GPU, uploaded again when its version changes.
struct GlRenderer::GpuMesh {
  std::weak_ptr<const Mesh> source;
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  std::int64_t lastUsed = 0;
  GpuMesh() = default;
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
  ~GpuMesh() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
};

}  // namespace engine
