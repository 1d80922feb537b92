#pragma once
#include <cstddef>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine::audio {

// One field of a plain struct read from a JSON object: its key, where it lives in the
// struct, what it holds and its bounds. A table of these reads a whole struct with one
// piece of code, which keeps the sound data's readers small in the download.
struct JsonField {
  enum class Kind { Float, Int, Bool, Wave };
  const char* key;
  std::size_t offset;
  Kind kind;
  float min = 0.0f, max = 0.0f;
};

// Reads the object's keys into `target`; a missing key keeps what is there. Returns an
// empty string, or what is wrong ("field \"gain\": ..."); unknown keys are wrong, except
// those in `others`, which the caller reads itself.
std::string ReadJsonFields(const nlohmann::json& object, std::span<const JsonField> fields, void* target,
                           std::span<const char* const> others = {});

}  // namespace engine::audio
