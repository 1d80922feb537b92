/*
 * Fills a plain struct from a JSON object by looking each key up in a table and writing the
 * checked value at the field's byte offset. It walks the object's keys, not the table, which is
 * how unknown keys are found and missing ones left alone. The first error ends the walk, and
 * fields already written stay changed.
 */
#include "engine/audio/json_fields.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/audio/synth_params.h"

namespace engine::audio {

namespace {
// The index found here is cast to Wave, so the order must follow the enum, and the loop's 5 must
// match the length.
const char* const kWaves[] = {"Sine", "Triangle", "Square", "Saw", "Noise"};

std::string Wrong(const std::string& key, const char* what) { return "field \"" + key + "\": " + what; }
}  // namespace

std::string ReadJsonFields(const nlohmann::json& object, std::span<const JsonField> fields, void* target,
                           std::span<const char* const> others) {
  if (!object.is_object()) return "expected an object of parameters";
  char* base = static_cast<char*>(target);
  for (auto it = object.begin(); it != object.end(); ++it) {
    const JsonField* f = nullptr;
    for (const JsonField& candidate : fields)
      if (it.key() == candidate.key) f = &candidate;
    bool other = false;
    for (const char* key : others) other = other || it.key() == key;
    if (other) continue;
    if (!f) return Wrong(it.key(), "unknown");
    const nlohmann::json& v = *it;
    // The casts below trust the table: offset and kind must match the struct's member.
    char* at = base + f->offset;
    switch (f->kind) {
      case JsonField::Kind::Bool:
        if (!v.is_boolean()) return Wrong(it.key(), "not true or false");
        *reinterpret_cast<bool*>(at) = v.get<bool>();
        break;
      case JsonField::Kind::Wave: {
        // Null when the value is not a string; the loop is then skipped and the same error
        // returned.
        const std::string* name = v.get_ptr<const std::string*>();
        int found = -1;
        for (int w = 0; name && w < 5; ++w)
          if (*name == kWaves[w]) found = w;
        if (found < 0) return Wrong(it.key(), "not one of Sine, Triangle, Square, Saw, Noise");
        *reinterpret_cast<Wave*>(at) = static_cast<Wave>(found);
        break;
      }
      case JsonField::Kind::Float:
      case JsonField::Kind::Int: {
        if (!v.is_number()) return Wrong(it.key(), "not a number");
        const double d = v.get<double>();
        // The negated test also refuses NaN. The range comes first, so the cast to int sees only
        // values within the bounds: with 1 to 8, 2.5 is in range but differs from 2.
        if (!(d >= f->min && d <= f->max) || (f->kind == JsonField::Kind::Int && d != static_cast<int>(d)))
          return Wrong(it.key(), f->kind == JsonField::Kind::Int ? "out of range, or not a whole number" : "out of range") +
                 " (" + std::to_string(f->min) + " to " + std::to_string(f->max) + ")";
        if (f->kind == JsonField::Kind::Int)
          *reinterpret_cast<int*>(at) = static_cast<int>(d);
        else
          *reinterpret_cast<float*>(at) = static_cast<float>(d);
        break;
      }
    }
  }
  return {};
}

}  // namespace engine::audio
