/*
 * Writes and reads a byte stream that carries exactly one string: a 17-byte header, a string
 * record with a length prefix, and an end byte. Write() lays these down in order, and Read() walks
 * the same layout through a Cursor, stopping with a reason at the first departure from it. Both
 * sides share the constants below, so changing one changes what is written and what is accepted
 * together.
 */
#include "engine/serial/single_string_stream.h"

#include <cstdint>
#include <limits>

namespace engine {
namespace {
constexpr std::uint8_t kSerializedStreamHeader = 0;
constexpr std::uint8_t kBinaryObjectString = 6;
constexpr std::uint8_t kMessageEnd = 11;
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kHeaderId = -1;
constexpr std::int32_t kMajorVersion = 1;
constexpr std::int32_t kMinorVersion = 0;
constexpr std::int32_t kStringObjectId = 1;
// A length prefix is a 7-bit variable-length integer of at most five bytes, and the
// format limits string lengths to a signed 32-bit value.
constexpr std::size_t kMaxPrefixBytes = 5;
constexpr std::uint32_t kMaxLength = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

// Least significant byte first, whatever the host's byte order. Going through unsigned makes -1
// come out as four 0xFF bytes.
void PutInt32(std::string& out, std::int32_t value) {
  auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Counts seven bits of length to a byte: 127 needs one, 128 needs two, and 0 still takes one. Must
// agree with the loop in Write().
std::size_t PrefixBytes(std::size_t length) {
  std::size_t n = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++n;
  }
  return n;
}

// A read position over bytes it does not own. Byte() and Int32() check what is left and do not
// move when they fail.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - pos_; }
  bool Byte(std::uint8_t& out) {
    if (left() < 1) return false;
    out = static_cast<std::uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool Int32(std::int32_t& out) {
    if (left() < 4) return false;
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    out = static_cast<std::int32_t>(u);
    return true;
  }
  // The caller must make sure that n is at most left(); past the end, pos_ would exceed the size
  // and left() would wrap round.
  std::string_view Take(std::size_t n) {
    auto s = bytes_.substr(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
      n = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its continuation bytes are read.
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Each length must be needed: C0 80 decodes to 0 in two bytes, which is below 0x80 and so
    // overlong.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}
}  // namespace

// In order: the header (a record byte and four 32-bit integers), the string's record byte, its
// object id, the length prefix and the end byte. For 200 bytes of text that is 17 + 1 + 4 + 2 + 1
// = 25.
std::size_t SingleStringStream::Overhead(std::size_t length) { return 17 + 1 + 4 + PrefixBytes(length) + 1; }

std::string SingleStringStream::Write(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + Overhead(utf8.size()));
  out.push_back(static_cast<char>(kSerializedStreamHeader));
  PutInt32(out, kRootId);
  PutInt32(out, kHeaderId);
  PutInt32(out, kMajorVersion);
  PutInt32(out, kMinorVersion);
  out.push_back(static_cast<char>(kBinaryObjectString));
  PutInt32(out, kStringObjectId);
  std::size_t length = utf8.size();
  // Low seven bits first, with the high bit set while more follow: 300 becomes AC 02. The test
  // sits at the end so that an empty string still gets its single zero byte.
  do {
    auto b = static_cast<std::uint8_t>(length & 0x7F);
    length >>= 7;
    if (length) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (length);
  out.append(utf8);
  out.push_back(static_cast<char>(kMessageEnd));
  return out;
}

Result<std::string> SingleStringStream::Read(std::string_view bytes) {
  Cursor in(bytes);
  std::uint8_t record = 0;
  std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0, objectId = 0;
  if (!in.Byte(record) || record != kSerializedStreamHeader) return Fail("no serialization header record at the start");
  if (!in.Int32(rootId) || !in.Int32(headerId) || !in.Int32(major) || !in.Int32(minor)) return Fail("the serialization header is cut short");
  if (rootId != kRootId || headerId != kHeaderId || major != kMajorVersion || minor != kMinorVersion) return Fail("the serialization header is not root 1, header -1, version 1.0");
  if (!in.Byte(record)) return Fail("the stream ends after its header");
  if (record != kBinaryObjectString) return Fail("the root object is not a string");
  if (!in.Int32(objectId)) return Fail("the string record is cut short");
  if (objectId != kStringObjectId) return Fail("the string record's object id is not 1");
  std::uint32_t length = 0;
  // Gathers seven bits per byte, the mirror of the loop in Write(). The check on the fifth byte
  // also refuses a set high bit there, so an accepted prefix leaves through the break.
  for (std::size_t i = 0; i < kMaxPrefixBytes; ++i) {
    std::uint8_t b = 0;
    if (!in.Byte(b)) return Fail("the string's length prefix is cut short");
    // The fifth byte carries the top three bits and no continuation.
    if (i == kMaxPrefixBytes - 1 && (b & 0xF8)) return Fail("the string's length prefix is beyond the format's limit");
    length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
  }
  // Must come before Take(), which relies on the length fitting in what is left.
  if (length > kMaxLength || length > in.left()) return Fail("the string's length prefix runs past the end of the stream");
  std::string_view text = in.Take(length);
  if (!in.Byte(record) || record != kMessageEnd) return Fail("no message end after the string");
  if (in.left() != 0) return Fail("bytes follow the message end");
  if (!IsUtf8(text)) return Fail("the string is not UTF-8");
  // Copies the text out, so the result does not depend on the caller's bytes staying alive.
  return std::string(text);
}

}  // namespace engine
