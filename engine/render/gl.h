#pragma once
// OpenGL ES 3.0: the same calls serve a desktop (through Mesa or a driver), a phone and a
// browser (WebGL 2).
#include <GLES3/gl3.h>

#include <string>
#include <string_view>

namespace engine::gl {

// A linked program from GLSL ES 3.00 sources; 0 with `error` set when it fails.
GLuint BuildProgram(std::string_view vertex, std::string_view fragment, std::string& error);

}  // namespace engine::gl
