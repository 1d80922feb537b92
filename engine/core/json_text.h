#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/platform/result.h"

namespace engine {

// Where JSON text stopped parsing: the path of the object or array being read
// ("/children/0/components/1", "(root)" at the top), the key of the value being read
// ("Speed"), the number that was too large for any field when that was the fault
// (the reader refuses 1e400), and the reader's own message.
struct JsonTextError {
  std::string where, field, tooLarge, what;
};

// Parses as the library's own reader does, or says where it stopped.
Result<nlohmann::json, JsonTextError> ParseJsonText(std::string_view text);

}  // namespace engine
