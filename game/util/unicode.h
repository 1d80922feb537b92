#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Character classes as the game's text rules count them: a letter is any Unicode
// letter category, a digit the Unicode decimal-digit category, and lengths are
// counted in 16-bit units. Text is UTF-8, read by engine::DecodeUtf8 (the font's decoder
// too): a bad sequence is one U+FFFD.
namespace Base::Unicode {

bool IsLetter(char32_t c);
bool IsDigit(char32_t c);
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
std::size_t Utf16Length(std::string_view text);

}  // namespace Base::Unicode
