/*
 * Compiles two GLSL sources and links them into one program. Each failing step copies the GL log
 * into the caller's string, deletes what was made so far and returns 0. A caller that gets 0
 * therefore has nothing to free.
 */
#include "engine/render/gl.h"

#include <vector>

namespace engine::gl {
namespace {
GLuint Compile(GLenum kind, std::string_view source, std::string& error) {
  GLuint s = glCreateShader(kind);
  // A string_view need not end in a zero byte, so the length goes to GL with the pointer.
  const char* text = source.data();
  const auto length = static_cast<GLint>(source.size());
  glShaderSource(s, 1, &text, &length);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> log(static_cast<std::size_t>(n > 0 ? n : 1));
    glGetShaderInfoLog(s, n, nullptr, log.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

GLuint BuildProgram(std::string_view vertex, std::string_view fragment, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it once the program that holds it goes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> log(static_cast<std::size_t>(n > 0 ? n : 1));
    glGetProgramInfoLog(p, n, nullptr, log.data());
    error = std::string("link: ") + log.data();
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace engine::gl
