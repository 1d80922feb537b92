/*
 * Converts between JSON values and text, reporting unparsable input as a failed Result instead of
 * an exception.
 */
#include "engine/serial/json_text.h"

#include "engine/core/field_codec.h"

namespace engine {

std::string JsonToText(const nlohmann::ordered_json& value, JsonStyle style) {
  const int indent = style == JsonStyle::Indented ? 4 : -1;
  // The `false` keeps non-ASCII characters unescaped; without the replace handler, dump() would
  // throw on invalid UTF-8.
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<nlohmann::json> ParseJsonObject(std::string_view text) {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("the text is not JSON (") + e.what() + ")");
  }
  if (!parsed.is_object()) return Fail("the JSON is " + detail::JsonKind(parsed, FieldForm::Asset) + ", not an object");
  return parsed;
}

}  // namespace engine
