#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/resources.h"
#include "engine/platform/utf8.h"

namespace engine {

// Glyphs of one font baked at one pixel size into a single-channel bitmap.
struct FontAtlas {
  int pixelSize = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // coverage, row 0 at the top
  float ascent = 0, descent = 0, lineGap = 0;  // pixels; descent is negative
  std::uint64_t id = 0;                        // unique, for GPU caches
  struct Glyph {
    glm::vec2 offset0, offset1;  // quad corners relative to the pen on the baseline, y down
    glm::vec2 uv0, uv1;
    float advance = 0;
  };
  std::map<char32_t, Glyph> glyphs;
  const Glyph* Find(char32_t c) const;  // '?' for a missing character; null if even that is
};

// A positioned glyph quad in pixels, y down, origin at the pen start of the first line's
// baseline.
struct GlyphQuad {
  glm::vec2 p0, p1, uv0, uv1;
};

// A TrueType font (stb_truetype). Atlases are baked on demand for each pixel size, so
// text drawn at its exact on-screen size stays crisp at every window size.
class Font {
 public:
  // Null when the bytes are not a font.
  static std::shared_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string name);
  // The game's font (assets/Fonts/DejaVuSans-Bold.ttf); null when the asset is missing.
  static std::shared_ptr<const Font> Default();

  const std::string& name() const { return name_; }
  // Sizes are rounded to whole pixels and limited to 4..256.
  const FontAtlas& Atlas(float pixelSize) const;

  struct Layout {
    std::vector<GlyphQuad> quads;
    std::vector<float> lineWidths;  // one per line
    float width = 0, height = 0;    // of the whole block
    float lineHeight = 0, ascent = 0;
  };
  // UTF-8 text with '\n' line breaks; each line is shifted by `align` (0 left, 0.5 centre,
  // 1 right) of the difference between the widest line and its own width.
  Layout LayOut(std::string_view utf8, float pixelSize, float align = 0.0f) const;

  ~Font();

 private:
  Font() = default;
  std::string name_;
  std::vector<std::uint8_t> bytes_;
  struct Info;
  std::unique_ptr<Info> info_;
  mutable std::map<int, std::unique_ptr<FontAtlas>> atlases_;
};

template <>
struct ResourceTraits<Font> {
  static constexpr const char* kExtension = ".ttf";
  static std::shared_ptr<Font> Load(const std::filesystem::path& file, std::string_view path);
};

}  // namespace engine
