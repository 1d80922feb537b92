#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// Reading back the frame just drawn into the default framebuffer of the current GL
// context, for screenshots and pixel tests. Sizes are in drawable pixels.

// RGBA bytes, top row first, alpha 255 (the frame is opaque).
std::vector<std::uint8_t> ReadFramePixels(glm::ivec2 size);
// One pixel, x and y from the top left, clamped into the frame.
glm::u8vec4 ReadFramePixel(glm::ivec2 size, int x, int y);
// Writes RGBA pixels as a PNG, creating the folder; false with a logged error when the
// file cannot be written.
[[nodiscard]] bool WriteFramePng(const std::filesystem::path& file, glm::ivec2 size, const std::vector<std::uint8_t>& rgba);

}  // namespace engine
