#include "engine/serial/json_text.h"

#include "engine/serial/json_layout.h"

namespace engine {

namespace detail {
std::string JsonKindOf(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "true or false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "something else";
  }
}
}  // namespace detail

std::string JsonToText(const nlohmann::ordered_json& value, JsonStyle style) {
  const int indent = style == JsonStyle::Indented ? 4 : -1;
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<nlohmann::json> ParseJsonObject(std::string_view text) {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("the text is not JSON (") + e.what() + ")");
  }
  if (!parsed.is_object()) return Fail("the JSON is " + detail::JsonKindOf(parsed) + ", not an object");
  return parsed;
}

}  // namespace engine
