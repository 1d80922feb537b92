/*
 * Reads the current framebuffer back as opaque RGBA, whole or one pixel at a time, and writes
 * whole frames as PNG. Both readers need a current GL context and the frame still in the buffer,
 * while the writer works from memory alone.
 */
#include "engine/app/frame_capture.h"

#include <stb_image_write.h>

#include <algorithm>
#include <system_error>

#include "engine/platform/log.h"
#include "engine/render/gl.h"

namespace engine {

std::vector<std::uint8_t> ReadFramePixels(glm::ivec2 size) {
  const int w = std::max(size.x, 0), h = std::max(size.y, 0);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // A zero or negative size ends here with no pixels, which WriteFramePng then refuses.
  if (pixels.empty()) return pixels;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows start at the bottom.
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> flipped(pixels.size());
  // With h = 3, output row 0 is copied from GL row 2.
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(h - 1 - y) * row), row,
                flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
  // Alpha left by blending would otherwise make the picture partly transparent.
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return flipped;
}

glm::u8vec4 ReadFramePixel(glm::ivec2 size, int x, int y) {
  x = std::clamp(x, 0, std::max(size.x - 1, 0));
  y = std::clamp(y, 0, std::max(size.y - 1, 0));
  std::uint8_t p[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // `y` counts from the top: in a frame 720 high, y = 0 reads GL row 719.
  glReadPixels(x, size.y - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], 255};
}

bool WriteFramePng(const std::filesystem::path& file, glm::ivec2 size, const std::vector<std::uint8_t>& rgba) {
  std::error_code ec;
  // `ec` is not checked, since a folder that could not be made shows up as a failed write below.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const int ok = size.x > 0 && size.y > 0 && rgba.size() >= static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4 &&
                 stbi_write_png(file.string().c_str(), size.x, size.y, 4, rgba.data(), size.x * 4);
  if (!ok) {
    Log::System(LogLevel::Error, "cannot write the screenshot " + file.string());
    return false;
  }
  return true;
}

}  // namespace engine
