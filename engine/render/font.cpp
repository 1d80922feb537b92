/*
 * Bakes TrueType glyphs into bitmaps with stb_truetype and lays text out from them. FromBytes
 * takes over a font file's bytes, Atlas packs a fixed set of characters at a whole pixel size when
 * that size is first asked for, and LayOut turns UTF-8 text into quads that pair positions with
 * atlas coordinates. The bytes have to live as long as the font, because the stb font info points
 * into them and each new atlas reads them again.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "engine/platform/files.h"
#include "engine/platform/log.h"

namespace engine {

struct Font::Info {
  stbtt_fontinfo info;
};

namespace {
// Printable ASCII and Latin-1, plus the replacement marks; the filled and empty stars and
// the pointing hand the menus draw with.
constexpr std::pair<int, int> kRanges[] = {{32, 95}, {160, 96}, {0x2605, 2}, {0x261D, 1}};
}  // namespace

// U+FFFD is outside kRanges, so what DecodeUtf8 returns for a bad sequence is drawn as '?', like
// any other character without a glyph. Null is left for an atlas that lacks even that.
const FontAtlas::Glyph* FontAtlas::Find(char32_t c) const {
  if (auto it = glyphs.find(c); it != glyphs.end()) return &it->second;
  if (auto it = glyphs.find(U'?'); it != glyphs.end()) return &it->second;
  return nullptr;
}

// Defined here because Info is complete only in this file, and destroying one needs the full type.
Font::~Font() = default;

std::shared_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string name) {
  if (bytes.size() < 12) return nullptr;
  std::shared_ptr<Font> f(new Font());
  f->bytes_ = std::move(bytes);
  f->name_ = std::move(name);
  f->info_ = std::make_unique<Info>();
  // Uses the bytes already moved into the font, since the info keeps a pointer to them. Index 0 is
  // the first font of a collection; a negative offset means the data is no font.
  const int offset = stbtt_GetFontOffsetForIndex(f->bytes_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->info_->info, f->bytes_.data(), offset)) return nullptr;
  return f;
}

std::shared_ptr<const Font> Font::Default() {
  static std::shared_ptr<const Font> cached;
  static bool tried = false;
  if (!tried) {
    // Set before the load, so a failure is logged once and later calls return null without trying
    // again.
    tried = true;
    try {
      cached = Resources::Load<Font>("Fonts/DejaVuSans-Bold");
    } catch (const std::exception& e) {
      Log::Error(std::string("font: ") + e.what());
    }
    if (!cached) Log::Error("font: Fonts/DejaVuSans-Bold.ttf is missing from the assets; text is not drawn");
  }
  return cached;
}

const FontAtlas& Font::Atlas(float pixelSize) const {
  // Nearby sizes share an atlas: 18.4 uses the one for 18. A size of 512 gets the 256 atlas, and
  // LayOut doubles its metrics.
  const int px = std::clamp(static_cast<int>(std::lround(pixelSize)), 4, 256);
  if (auto it = atlases_.find(px); it != atlases_.end()) return *it->second;
  static std::atomic<std::uint64_t> nextId{1};

  auto atlas = std::make_unique<FontAtlas>();
  atlas->pixelSize = px;
  atlas->id = nextId++;
  const float scale = stbtt_ScaleForPixelHeight(&info_->info, static_cast<float>(px));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info_->info, &ascent, &descent, &gap);
  atlas->ascent = static_cast<float>(ascent) * scale;
  atlas->descent = static_cast<float>(descent) * scale;
  atlas->lineGap = static_cast<float>(gap) * scale;

  // Grow the bitmap until every glyph fits.
  const int padding = 1;
  for (int side = 128;; side *= 2) {
    // The sizes tried are 256x128, 256x256, 512x512 and so on, doubling up to 4096.
    atlas->width = std::max(side, 256);
    atlas->height = side;
    atlas->pixels.assign(static_cast<std::size_t>(atlas->width) * static_cast<std::size_t>(atlas->height), 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, atlas->pixels.data(), atlas->width, atlas->height, 0, padding, nullptr)) break;
    // Small text is baked at twice the horizontal resolution for smoother edges; stb still reports
    // offsets and advances in unscaled pixels.
    stbtt_PackSetOversampling(&pc, px < 40 ? 2 : 1, 1);
    std::vector<std::vector<stbtt_packedchar>> chars;
    bool ok = true;
    for (auto [first, count] : kRanges) {
      chars.emplace_back(static_cast<std::size_t>(count));
      if (!stbtt_PackFontRange(&pc, bytes_.data(), 0, static_cast<float>(px), first, count, chars.back().data())) ok = false;
    }
    stbtt_PackEnd(&pc);
    // At 4096 the search ends and the atlas keeps whatever did fit.
    if (!ok && side < 4096) continue;
    for (std::size_t r = 0; r < chars.size(); ++r)
      for (int i = 0; i < kRanges[r].second; ++i) {
        const stbtt_packedchar& c = chars[r][static_cast<std::size_t>(i)];
        // Entries start zeroed, so a glyph that was not packed has no box and no advance and is
        // left out. A space has an advance and stays.
        if (c.x1 <= c.x0 && c.xadvance <= 0) continue;
        FontAtlas::Glyph g;
        g.offset0 = {c.xoff, c.yoff};
        g.offset1 = {c.xoff2, c.yoff2};
        g.uv0 = {static_cast<float>(c.x0) / static_cast<float>(atlas->width), static_cast<float>(c.y0) / static_cast<float>(atlas->height)};
        g.uv1 = {static_cast<float>(c.x1) / static_cast<float>(atlas->width), static_cast<float>(c.y1) / static_cast<float>(atlas->height)};
        g.advance = c.xadvance;
        atlas->glyphs[static_cast<char32_t>(kRanges[r].first + i)] = g;
      }
    break;
  }
  // The atlas is held through a pointer, so references handed out earlier stay good as more sizes
  // are added.
  return *(atlases_[px] = std::move(atlas));
}

Font::Layout Font::LayOut(std::string_view utf8, float pixelSize, float align) const {
  const FontAtlas& a = Atlas(pixelSize);
  // The atlas may be baked at a rounded size: scale its metrics to the size asked for.
  const float k = pixelSize / static_cast<float>(a.pixelSize);
  Layout out;
  // stb gives the descent as a negative number below the baseline, so subtracting it adds to the
  // height.
  out.lineHeight = (a.ascent - a.descent + a.lineGap) * k;
  out.ascent = a.ascent * k;
  // The index of each line's first quad, closed by the total count: "ab\nc" gives 0, 2, 3 when
  // each letter has a quad.
  std::vector<std::size_t> lineStart{0};
  float pen = 0.0f;
  int line = 0;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c == U'\n') {
      out.lineWidths.push_back(pen);
      lineStart.push_back(out.quads.size());
      pen = 0.0f;
      ++line;
      continue;
    }
    const FontAtlas::Glyph* g = a.Find(c);
    if (!g) continue;
    // Glyph offsets are measured from the baseline with y growing downwards, so y = 0 is the first
    // line's baseline, not its top.
    const float y = static_cast<float>(line) * out.lineHeight;
    if (g->offset1.x > g->offset0.x)
      out.quads.push_back({glm::vec2(pen, y) + g->offset0 * k, glm::vec2(pen, y) + g->offset1 * k, g->uv0, g->uv1});
    pen += g->advance * k;
  }
  // The last line has no newline to close it. Empty text thus still has one line of width 0, and
  // max_element below has something to look at.
  out.lineWidths.push_back(pen);
  lineStart.push_back(out.quads.size());
  out.width = *std::max_element(out.lineWidths.begin(), out.lineWidths.end());
  out.height = out.lineHeight * static_cast<float>(out.lineWidths.size());
  for (std::size_t l = 0; l + 1 < lineStart.size(); ++l) {
    const float shift = (out.width - out.lineWidths[l]) * align;
    for (std::size_t q = lineStart[l]; q < lineStart[l + 1]; ++q) {
      out.quads[q].p0.x += shift;
      out.quads[q].p1.x += shift;
    }
  }
  return out;
}

// Each failure throws with the file's name in the message; Font::Default catches it and logs it.
// The read is bounded at 32 MiB.
std::shared_ptr<Font> ResourceTraits<Font>::Load(const std::filesystem::path& file, std::string_view path) {
  auto text = ReadFileBounded(file, 32u << 20);
  if (!text) throw std::runtime_error(file.string() + ": " + text.error().message);
  std::vector<std::uint8_t> bytes(text->begin(), text->end());
  auto font = Font::FromBytes(std::move(bytes), std::string(path));
  if (!font) throw std::runtime_error(file.string() + ": not a TrueType font");
  return font;
}

}  // namespace engine
