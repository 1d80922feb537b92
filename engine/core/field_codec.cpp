/*
 * Judges JSON values bound for floats, colours and rotations, and words what is wrong with them.
 * The checks return a problem text, or nullopt when the value fits, and change nothing. The
 * rotation's Read indexes its list unchecked, so Check has to pass first.
 */
#include "engine/core/field_codec.h"

#include <cmath>
#include <limits>

#include "engine/core/transform.h"

namespace engine {
namespace detail {

std::string JsonKind(const nlohmann::json& j, FieldForm form) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return form == FieldForm::Scene ? "a boolean" : "true or false";
  // An integer stops here only in the Scene form; in the Asset form it falls through to the next
  // line.
  if (j.is_number_float() || (j.is_number() && form == FieldForm::Scene)) return "a number";
  if (j.is_number()) return "an integer";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "a list";
  if (j.is_object() || form == FieldForm::Scene) return "an object";
  return "something else";  // a binary or discarded value, which parsed text never gives
}

std::optional<std::string> CheckFloatArray(const nlohmann::json& j, std::size_t n) {
  if (!j.is_array() || j.size() != n) return "expected a list of " + std::to_string(n) + " numbers, found " + JsonKind(j);
  for (auto& e : j) {
    if (!e.is_number()) return "expected a list of " + std::to_string(n) + " numbers";
    if (auto problem = CheckFloatRange(e)) return problem;
  }
  return std::nullopt;
}

std::optional<std::string> CheckFloatRange(const nlohmann::json& j, double max) {
  if (!j.is_number_float()) return std::nullopt;  // every JSON integer fits a float's range
  // Read as a double, so 1e39 is still finite here and fails against max.
  const double v = j.get<double>();
  if (std::isfinite(v) && std::fabs(v) <= max) return std::nullopt;
  return "the number " + j.dump() + " is too large for this field";
}

bool ParseHexColour(std::string_view text, glm::vec4& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  float c[4] = {0, 0, 0, 1};
  // Two digits per channel: 7 characters give three rounds and leave alpha at 1, 9 give four. In
  // "#FF8000" the second round makes 8 * 16 + 0 = 128, stored as about 0.502.
  for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char ch = text[1 + i * 2 + k];
      int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    c[i] = static_cast<float>(v) / 255.0f;
  }
  // Assigned only after every digit has parsed, so a failure leaves out untouched.
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

}  // namespace detail

std::optional<std::string> FieldCodec<glm::quat>::Check(const nlohmann::json& j, FieldUse) {
  if (j.is_array() && j.size() == 3) return detail::CheckFloatArray(j, 3);
  if (j.is_array() && j.size() == 4) return detail::CheckFloatArray(j, 4);
  return "expected [x, y, z] degrees or [x, y, z, w], found " + detail::JsonKind(j);
}

void FieldCodec<glm::quat>::Read(const nlohmann::json& j, glm::quat& v, ReadContext&) {
  if (j.size() == 3) {
    v = Transform::Euler({j[0].get<float>(), j[1].get<float>(), j[2].get<float>()});
  } else {
    // The list ends with w, but the constructor takes it first. Normalising turns [0, 0, 0, 2]
    // into [0, 0, 0, 1].
    v = glm::normalize(glm::quat(j[3].get<float>(), j[0].get<float>(), j[1].get<float>(), j[2].get<float>()));
  }
}

}  // namespace engine
