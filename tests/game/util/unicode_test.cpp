#include "game/util/unicode.h"

#include <gtest/gtest.h>

// The text rules count what the font draws: a bad sequence anywhere is one character.
TEST(UnicodeTest, Utf16Length_CountsABadSequenceAsOneCharacter_WhereverItStands) {
  struct Case {
    std::string_view text;
    std::size_t units;
  };
  const Case cases[] = {
      {"A\xE2\x82", 2},        {"\xE2\x82" "A", 2},       {"\xE2\x82" "AB", 3},
      {"\xF0\x9F\x90" "ab", 3}, {"\xC0\xAF" "abc", 4},    {"\xED\xA0\x80" "abc", 4},
      {"\xF0\x9F\x90\x9D", 2},  {"\xF0\x9F\x90\x9D" "a", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Base::Unicode::Utf16Length(c.text), c.units) << testing::PrintToString(c.text);
}
