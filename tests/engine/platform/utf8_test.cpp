/*
 * Checks UTF-8 decoding to code points and encoding back, with bad input turned into U+FFFD
 * instead of an error. The table fixes how many marks each bad sequence gives, and the second test
 * feeds decoded text back through the encoder.
 */
#include "engine/platform/utf8.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Utf8, Decode_ValidSequencesOfOneToFourBytes_AndEachBadSequenceAsOneReplacement) {
  struct Case {
    const char* what;
    std::string_view bytes;
    std::u32string decoded;
  };
  // A sequence cut short gives one mark, and decoding resumes at the byte that broke it: in E2 28
  // A1, 28 ends the first sequence and is read as '(', then the stray A1 gives a second mark. An
  // overlong form such as C0 AF gives one mark for the whole. The literal before "A" is split
  // because a hex escape would take that letter as another digit.
  const Case cases[] = {
      {"empty", "", U""},
      {"ascii", "Bee 1!", U"Bee 1!"},
      {"two bytes", "h\xC3\xA9", U"h\u00E9"},
      {"three bytes", "\xE6\x97\xA5\xE2\x82\xAC", U"\u65E5\u20AC"},
      {"four bytes", "\xF0\x9F\x90\x9D", U"\U0001F41D"},
      {"largest scalar", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"edges of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
       U"\u007F\u0080\u07FF\u0800\uFFFF\U00010000"},
      {"truncated three bytes at the end", "A\xE2\x82", U"A\uFFFD"},
      {"truncated two bytes at the end", "a\xC3", U"a\uFFFD"},
      {"truncated four bytes at the end", "\xF0\x9F\x90", U"\uFFFD"},
      {"truncated before a character", "\xE2\x82" "A", U"\uFFFDA"},
      {"interrupted twice", "\xE2\x28\xA1", U"\uFFFD(\uFFFD"},
      {"lone continuation bytes", "\x80\xBF", U"\uFFFD\uFFFD"},
      {"overlong slash, two bytes", "\xC0\xAF", U"\uFFFD"},
      {"overlong slash, three bytes", "\xE0\x80\xAF", U"\uFFFD"},
      {"overlong slash, four bytes", "\xF0\x80\x80\xAF", U"\uFFFD"},
      {"overlong nul", "\xC0\x80" "z", U"\uFFFDz"},
      {"high surrogate", "\xED\xA0\x80", U"\uFFFD"},
      {"low surrogate after a letter", "x\xED\xBF\xBF", U"x\uFFFD"},
      {"surrogate pair spelled out", "\xED\xA0\xBD\xED\xB0\x9D", U"\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
      {"never in UTF-8", "\xF8\xFF" "z", U"\uFFFD\uFFFDz"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded) << c.what;
}

TEST(Utf8, Encode_RoundTripsWhatDecodes_AndWritesNonScalarsAsReplacement) {
  const std::string text = "h\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x90\x9D \xF4\x8F\xBF\xBF";
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
  // The surrogate and the value above U+10FFFF each come out as EF BF BD, the bytes of U+FFFD.
  EXPECT_EQ(EncodeUtf8(U"a\xD800\x110000"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace engine
