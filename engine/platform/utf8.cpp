/*
 * Turns UTF-8 bytes into code points and back, putting kReplacementCharacter in place of whatever
 * is malformed. DecodeUtf8 gets a sequence's length from its lead byte, gathers the continuation
 * bytes present, then has the result checked. EncodeUtf8 chooses the byte count from the code
 * point's size.
 */
#include "engine/platform/utf8.h"

namespace engine {
namespace {
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The number of continuation bytes a lead byte announces, or -1 for a byte that cannot
// start a sequence.
int ContinuationsAfter(unsigned char b) {
  if (b < 0x80) return 0;
  if (b < 0xC0) return -1;
  if (b < 0xE0) return 1;
  if (b < 0xF0) return 2;
  if (b < 0xF8) return 3;
  return -1;
}

bool IsScalarOfLength(char32_t c, int continuations) {
  // Indexed by continuation count: the lowest value that needs that many. C0 AF decodes to 0x2F
  // with one continuation, below 0x80, so it is refused.
  constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kShortest[continuations]) return false;  // overlong
  if (c >= 0xD800 && c <= 0xDFFF) return false;    // a surrogate half
  return c <= 0x10FFFF;
}
}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    const int need = ContinuationsAfter(lead);
    if (need < 0) {
      out.push_back(kReplacementCharacter);
      continue;
    }
    // The mask keeps the lead's payload bits: E2 announces two, leaves 2, and E2 82 AC grows
    // through 0x82 to 0x20AC.
    char32_t c = need == 0 ? lead : lead & (0x3F >> need);
    int got = 0;
    // A byte that does not continue the sequence stays unread, so E2 41 gives a replacement and
    // then 'A'.
    while (got < need && i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) {
      c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
      ++got;
    }
    out.push_back(got == need && IsScalarOfLength(c, need) ? c : kReplacementCharacter);
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace engine
