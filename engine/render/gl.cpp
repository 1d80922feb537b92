/*
 * Turns a pair of GLSL sources into a linked GL program, or into an error carrying the driver's
 * own log. BuildProgram compiles the vertex source, then the fragment source, and links only when
 * both succeed; a failing step deletes the GL objects made so far before it returns. A GL context
 * must be current, and the caller owns the returned program.
 */
#include "engine/render/gl.h"

#include <vector>

namespace engine::gl {
namespace {
Result<GLuint> Compile(GLenum kind, std::string_view source) {
  GLuint s = glCreateShader(kind);
  const char* text = source.data();
  const auto length = static_cast<GLint>(source.size());
  // The length is passed because a string_view need not end in a zero.
  glShaderSource(s, 1, &text, &length);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    // At least one zeroed char, so log.data() is a valid empty string when there is no log.
    std::vector<char> log(static_cast<std::size_t>(n > 0 ? n : 1));
    glGetShaderInfoLog(s, n, nullptr, log.data());
    glDeleteShader(s);
    return Fail(std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data());
  }
  return s;
}
}  // namespace

Result<GLuint> BuildProgram(std::string_view vertex, std::string_view fragment) {
  auto vs = Compile(GL_VERTEX_SHADER, vertex);
  if (!vs) return Fail(std::move(vs).error());
  auto fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (!fs) {
    glDeleteShader(*vs);
    return Fail(std::move(fs).error());
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, *vs);
  glAttachShader(p, *fs);
  glLinkProgram(p);
  // The program still holds the attached shaders, so this only marks them to go when it does.
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> log(static_cast<std::size_t>(n > 0 ? n : 1));
    glGetProgramInfoLog(p, n, nullptr, log.data());
    glDeleteProgram(p);
    return Fail(std::string("link: ") + log.data());
  }
  return p;
}

}  // namespace engine::gl
