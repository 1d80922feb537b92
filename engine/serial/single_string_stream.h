#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/platform/result.h"

namespace engine {

// The binary object stream of [MS-NRBF] whose whole object graph is one string: the
// serialization header (root id 1, header id -1, version 1.0), one BinaryObjectString
// record with object id 1 holding length-prefixed UTF-8, and the message end. Other
// readers of the published format read these bytes as a string, and we read theirs.
//
// Only that shape is accepted. Anything else (another record, another id, a length
// prefix that is overlong or runs past the end, bytes after the message end, text that
// is not UTF-8) is refused with a reason, so a damaged file is never half-read.
class SingleStringStream {
 public:
  static std::string Write(std::string_view utf8);
  static Result<std::string> Read(std::string_view bytes);

  // Bytes the stream adds around a string of `length` bytes.
  static std::size_t Overhead(std::size_t length);
};

}  // namespace engine
