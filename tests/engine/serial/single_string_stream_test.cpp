/*
 * Checks a reader and writer for a binary stream that holds one string and nothing else. The
 * layout the tests rely on is a 17-byte header, a record byte, a 4-byte object id, a length prefix
 * from offset 22, the text, and one end byte. Write and Read are tested against fixed bytes and
 * each other, then Read alone against damaged streams, built by patching kHi or joining Header and
 * StringRecord, and against a stream cut at each length.
 */
#include "engine/serial/single_string_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::SingleStringStream;

namespace {
// Takes ints because a braced 0xFF would be a narrowing error where char is signed. Zero bytes are
// kept, where a plain C string would end.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// What any [MS-NRBF] writer produces for the string "hi" as the whole graph.
const std::string kHi = Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00, 0x02, 0x68, 0x69, 0x0B});

std::string Header() { return kHi.substr(0, 17); }
// The caller supplies the prefix, so a test can make it disagree with the text.
std::string StringRecord(std::string prefix, std::string text) { return Bytes({0x06, 0x01, 0x00, 0x00, 0x00}) + prefix + text; }
}  // namespace

TEST(SingleStringStream, Write_ProducesThePublishedRecordsByteForByte) {
  EXPECT_EQ(SingleStringStream::Write("hi"), kHi);
  EXPECT_EQ(SingleStringStream::Read(kHi), "hi");
}

TEST(SingleStringStream, LengthPrefix_UsesSevenBitGroupsAtEachBoundary) {
  struct Case {
    std::size_t length;
    std::string prefix;
  };
  // Lengths go in seven bits at a time, lowest first, with the high bit set on all bytes but the
  // last: 300 is 0x2C plus 2 * 128, giving AC 02. The pairs 127/128 and 16383/16384 are where a
  // byte is added.
  const std::vector<Case> cases = {
      {0, Bytes({0x00})},          {127, Bytes({0x7F})},          {128, Bytes({0x80, 0x01})},
      {300, Bytes({0xAC, 0x02})},  {16383, Bytes({0xFF, 0x7F})},  {16384, Bytes({0x80, 0x80, 0x01})},
  };
  for (const auto& c : cases) {
    const std::string text(c.length, 'x');
    const std::string bytes = SingleStringStream::Write(text);
    EXPECT_EQ(bytes.substr(22, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(bytes.size(), SingleStringStream::Overhead(c.length) + c.length) << c.length;
    EXPECT_EQ(SingleStringStream::Read(bytes), text) << c.length;
  }
}

TEST(SingleStringStream, RoundTrip_KeepsUtf8AndEveryByteOfTheText) {
  // The explicit length 10 keeps the zero byte and what follows; without it the string would stop
  // after nul.
  for (std::string text : {std::string(""), std::string("{\"a\":\"\\u0000\"}"), std::string("Bien\xC3\xA9 \xF0\x9F\x90\x9D"),
                           std::string("nul\0inside", 10)})
    EXPECT_EQ(SingleStringStream::Read(SingleStringStream::Write(text)), text);
}

TEST(SingleStringStream, Read_RefusesEveryOtherShapeWithAReason) {
  const std::string end = Bytes({0x0B});
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each patch changes the lowest byte of a little-endian number: root id at 1, header id at 5,
  // major version at 9 and the string's object id at 18.
  std::string wrongRoot = kHi;
  wrongRoot[1] = 0x02;
  std::string wrongHeaderId = kHi;
  wrongHeaderId[5] = 0x00;
  std::string wrongVersion = kHi;
  wrongVersion[9] = 0x02;
  std::string wrongObjectId = kHi;
  wrongObjectId[18] = 0x02;
  // The six-byte prefix encodes 0, so its size alone is wrong; FF FF FF FF 0F encodes 4294967295.
  // The last three hold a lead byte without its continuation, a slash spread over two bytes, and
  // the surrogate U+D800.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"header only", Header()},
      {"header cut short", kHi.substr(0, 10)},
      {"not a header", Bytes({0x06}) + kHi.substr(1)},
      {"root id 2", wrongRoot},
      {"header id 0", wrongHeaderId},
      {"version 2.0", wrongVersion},
      {"a class record as root", Header() + Bytes({0x0C, 0x02, 0x00, 0x00, 0x00, 0x00}) + end},
      {"object id 2", wrongObjectId},
      {"prefix cut short", Header() + Bytes({0x06, 0x01, 0x00, 0x00, 0x00, 0x80})},
      {"six-byte prefix", Header() + StringRecord(Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), "") + end},
      {"prefix beyond 2^31", Header() + StringRecord(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), "") + end},
      {"length past the end", Header() + StringRecord(Bytes({0x7F}), "short") + end},
      {"no message end", kHi.substr(0, kHi.size() - 1)},
      {"another record after the string", kHi.substr(0, kHi.size() - 1) + Bytes({0x06}) + end},
      {"bytes after the end", kHi + "x"},
      {"invalid UTF-8", Header() + StringRecord(Bytes({0x02}), Bytes({0xC3, 0x28})) + end},
      {"overlong UTF-8", Header() + StringRecord(Bytes({0x02}), Bytes({0xC0, 0xAF})) + end},
      {"UTF-8 surrogate", Header() + StringRecord(Bytes({0x03}), Bytes({0xED, 0xA0, 0x80})) + end},
  };
  for (const auto& c : cases) {
    auto read = SingleStringStream::Read(c.bytes);
    ASSERT_FALSE(read) << c.what;
    EXPECT_FALSE(read.error().empty()) << c.what;
  }
}

TEST(SingleStringStream, Read_OfAStreamCutAnywhere_NeverReadsPastItsEnd) {
  // The cut stream is a view into the whole one, so a read past the view's end finds
  // exactly the bytes that would make it a valid stream: only the bound checks refuse it.
  const std::string whole = SingleStringStream::Write("a save of some length");
  for (std::size_t n = 0; n < whole.size(); ++n) {
    auto read = SingleStringStream::Read(std::string_view(whole).substr(0, n));
    ASSERT_FALSE(read) << "cut at " << n;
    const std::string& error = read.error();
    const bool inHeader = n >= 1 && n < 17;
    // From 23 the prefix is complete but the text is not; at size - 1 only the end byte is
    // missing, so the text is whole. With 21 characters the stream is 45 bytes, and this covers
    // cuts from 23 to 43.
    const bool inText = n >= 23 && n < whole.size() - 1;
    if (inHeader) {
      EXPECT_EQ(error, "the serialization header is cut short") << "cut at " << n;
    }
    if (inText) {
      EXPECT_EQ(error, "the string's length prefix runs past the end of the stream") << "cut at " << n;
    }
  }
  EXPECT_TRUE(SingleStringStream::Read(whole));
}
