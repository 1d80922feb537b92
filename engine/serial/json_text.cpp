#include "engine/serial/json_text.h"

#include "engine/core/field_codec.h"

namespace engine {

std::string JsonToText(const nlohmann::ordered_json& value, JsonStyle style) {
  const int indent = style == JsonStyle::Indented ? 4 : -1;
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<nlohmann::json> ParseJsonObject(std::string_view text, std::string* error) {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = std::string("the text is not JSON (") + e.what() + ")";
    return std::nullopt;
  }
  if (!parsed.is_object()) {
    if (error) *error = "the JSON is " + detail::JsonKind(parsed, FieldForm::Asset) + ", not an object";
    return std::nullopt;
  }
  return parsed;
}

}  // namespace engine
