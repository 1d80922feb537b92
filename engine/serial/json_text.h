#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/platform/result.h"

namespace engine {

// The two text forms in which serialized fields are written: compact (no whitespace
// between tokens) for save files, indented by four spaces for files people read.
// Non-ASCII text stays UTF-8; invalid UTF-8 in a field is written as U+FFFD rather
// than failing the whole write.
enum class JsonStyle { Compact, Indented };

std::string JsonToText(const nlohmann::ordered_json& value, JsonStyle style);

// Parses text that must hold one JSON object; anything else gives the reason.
Result<nlohmann::json> ParseJsonObject(std::string_view text);

}  // namespace engine
