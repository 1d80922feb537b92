/*
 * Checks the default font's atlas and text layout, the refusal of bytes that are no font, and how
 * malformed UTF-8 is decoded and drawn. Layout tests compare results with each other instead of
 * with fixed pixel widths, so they rest on widths adding up and scaling with the size.
 */
#include "engine/render/font.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(FontAsset, Font_Default_IsTheShippedDejaVuSansBold) {
  auto font = Font::Default();
  ASSERT_TRUE(font) << "assets/Fonts/DejaVuSans-Bold.ttf";
  const FontAtlas& a = font->Atlas(32);
  EXPECT_EQ(a.pixelSize, 32);
  EXPECT_NE(a.Find(U'A'), nullptr);
  EXPECT_NE(a.Find(U'\u00E9'), nullptr) << "Latin-1 letters are baked";
  EXPECT_EQ(a.Find(U'\u4E2D'), a.Find(U'?')) << "a character the atlas lacks shows as '?'";
}

TEST(FontAsset, Font_LayOut_GrowsWithTheTextAndAlignsLines) {
  auto font = Font::Default();
  ASSERT_TRUE(font);
  const auto one = font->LayOut("W", 40);
  const auto three = font->LayOut("WWW", 40);
  EXPECT_NEAR(three.width, 3 * one.width, 0.5f);
  const auto bigger = font->LayOut("WWW", 80);
  EXPECT_NEAR(bigger.width, 2 * three.width, 2.0f);
  // The 1.0 aligns lines to the right. Quads follow the order of the text, so quads[3] is the last
  // W of the first line and back() is the W of the second.
  const auto lines = font->LayOut("WWWW\nW", 40, 1.0f);
  ASSERT_EQ(lines.lineWidths.size(), 2u);
  EXPECT_NEAR(lines.height, 2 * lines.lineHeight, 1e-3f);
  // Right-aligned: the short line's glyph ends where the long line ends.
  EXPECT_NEAR(lines.quads.back().p1.x, lines.quads[3].p1.x, 1.0f);
}

TEST(FontData, Font_FromBytesThatAreNoFont_GivesNothing) {
  EXPECT_EQ(Font::FromBytes({}, "empty"), nullptr);
  EXPECT_EQ(Font::FromBytes(std::vector<std::uint8_t>(64, 0x41), "junk"), nullptr);
}

TEST(FontData, DecodeUtf8_MalformedBytes_BecomeReplacementCharacters) {
  EXPECT_EQ(DecodeUtf8("h\xC3\xA9!"), U"h\u00E9!");
  EXPECT_EQ(DecodeUtf8("a\xC3"), U"a\uFFFD") << "cut short";
  EXPECT_EQ(DecodeUtf8("\xFFz"), U"\uFFFDz");
  EXPECT_EQ(DecodeUtf8("\xE2\x28\xA1"), U"\uFFFD(\uFFFD");
}

TEST(FontData, LayOut_DrawsOneMarkForABadSequence_AsTheTextRulesCountIt) {
  auto font = Font::Default();
  ASSERT_TRUE(font);
  // A well-formed U+FFFD is the yardstick: each text below must give the same width, though its
  // bad part is two or three bytes long.
  const auto good = font->LayOut("A\uFFFD", 40);
  for (const char* text : {"A\xE2\x82", "A\xF0\x9F\x90", "A\xC0\xAF", "A\xED\xA0\x80"}) {
    const auto bad = font->LayOut(text, 40);
    EXPECT_EQ(bad.quads.size(), 2u) << "a letter and one replacement mark";
    EXPECT_NEAR(bad.width, good.width, 1e-3f);
  }
}

}  // namespace
}  // namespace engine
