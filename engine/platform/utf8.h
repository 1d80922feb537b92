#pragma once
#include <string>
#include <string_view>

namespace engine {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The one UTF-8 decoder of the program: what the font draws and what the text rules
// count are the same characters. A bad sequence reads as one U+FFFD: a lead byte with
// the continuation bytes that follow it (as many as it announces) is one sequence, even
// when it is cut short, overlong, a surrogate or beyond U+10FFFF; a continuation byte
// with no lead, or a byte that never occurs in UTF-8 (F8 to FF), is one on its own.
// Decoding goes on at the first byte that does not belong to the bad sequence.
std::u32string DecodeUtf8(std::string_view text);
// Encodes code points; one that is no Unicode scalar value (a surrogate, or beyond
// U+10FFFF) is written as U+FFFD.
std::string EncodeUtf8(std::u32string_view text);

}  // namespace engine
