#pragma once
// OpenGL ES 3.0: the same calls serve a desktop (through Mesa or a driver), a phone and a
// browser (WebGL 2).
#include <GLES3/gl3.h>

#include <string>
#include <string_view>

#include "engine/platform/result.h"

namespace engine::gl {

// A linked program from GLSL ES 3.00 sources, or why it does not build.
Result<GLuint> BuildProgram(std::string_view vertex, std::string_view fragment);

}  // namespace engine::gl
