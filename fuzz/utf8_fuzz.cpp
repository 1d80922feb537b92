#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/platform/utf8.h"

namespace {
void Check(bool holds) {
  if (!holds) std::abort();
}
bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }
}  // namespace

// Any byte string decodes to Unicode scalar values only, at most one per byte; what
// decodes encodes back to bytes that decode the same; and text without a bad sequence
// comes back byte for byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u32string text = engine::DecodeUtf8(bytes);
  Check(text.size() <= bytes.size());
  bool replaced = false;
  for (char32_t c : text) {
    Check(IsScalar(c));
    replaced |= c == engine::kReplacementCharacter;
  }
  const std::string again = engine::EncodeUtf8(text);
  Check(engine::DecodeUtf8(again) == text);
  if (!replaced) Check(again == bytes);
  return 0;
}
