/*
 * Looks up save entries by name through a borrowed registry pointer and turns their stored text
 * into numbers. A numeric read finds the save, then the entry, then hands the text to ParseInt or
 * ParseFloat; whichever step fails logs its reason and the getter gives 0. A registry has to be
 * handed in before the first lookup, since Registry throws without one.
 */
#include "game/save/save_system.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <stdexcept>

#include "engine/platform/log.h"

namespace Base {
namespace {
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  auto first = text.find_first_not_of(kSpace);
  // Text of nothing but white space ends here; going on with npos would make substr throw.
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// A leading '+' is valid stored text; from_chars accepts only '-'.
std::string_view DropPlus(std::string_view text) {
  // "+7" becomes "7", but "+-7" and "++7" keep their first sign so that from_chars still refuses
  // them. A lone "+" stays too and fails the same way.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') return text.substr(1);
  return text;
}

SaveObject* FindSave(std::string_view saveName) {
  SaveObject* save = SaveSystem::Registry().GetSaveObjectByName(saveName);
  if (!save) engine::Log::Warning("There is no save named " + std::string(saveName));
  return save;
}

// The stored text of an entry, or nothing (logged) for a caller that needs a number.
std::optional<std::string> NumberText(std::string_view saveName, std::string_view entry) {
  SaveObject* save = FindSave(saveName);
  if (!save) return std::nullopt;
  auto value = save->GetData(entry);
  // An entry holding empty text is not missing: it passes here and is logged later as not a
  // number.
  if (!value)
    engine::Log::Warning("The save " + std::string(saveName) + " has no entry " + std::string(entry) + "; it reads as 0");
  return value;
}

void LogNotANumber(std::string_view saveName, std::string_view entry, const std::string& value) {
  engine::Log::Warning("The entry " + std::string(entry) + " of the save " + std::string(saveName) + " holds \"" + value +
                       "\", not a number; it reads as 0");
}
}  // namespace

namespace {
// Not owned. The owner must release it before destroying the registry, or the next lookup would
// follow a dangling pointer.
SaveSystemEditor* registryInUse = nullptr;
}  // namespace

void SaveSystem::UseRegistry(SaveSystemEditor* registry) { registryInUse = registry; }

void SaveSystem::ReleaseRegistry(const SaveSystemEditor* registry) {
  // If A is handed in and then B, A's release finds B in use and changes nothing.
  if (registry && registryInUse == registry) registryInUse = nullptr;
}

bool SaveSystem::HasRegistry() { return registryInUse != nullptr; }

SaveSystemEditor& SaveSystem::Registry() {
  if (!registryInUse) throw std::logic_error("Stored data was reached before a game manager built its save registry");
  return *registryInUse;
}

std::optional<std::string> SaveSystem::GetDataStringByName(std::string_view saveName, std::string_view entry) {
  SaveObject* save = FindSave(saveName);
  if (!save) return std::nullopt;
  auto value = save->GetData(entry);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::int32_t SaveSystem::GetDataIntByName(std::string_view saveName, std::string_view entry) {
  auto text = NumberText(saveName, entry);
  if (!text) return 0;
  // Tests the optional, not the number, so a stored "0" returns here without a log line.
  if (auto value = ParseInt(*text)) return *value;
  LogNotANumber(saveName, entry, *text);
  return 0;
}

float SaveSystem::GetDataFloatByName(std::string_view saveName, std::string_view entry) {
  auto text = NumberText(saveName, entry);
  if (!text) return 0.0f;
  if (auto value = ParseFloat(*text)) return *value;
  LogNotANumber(saveName, entry, *text);
  return 0.0f;
}

void SaveSystem::SetDataByName(std::string_view saveName, std::string_view entry, std::string value) {
  // An unknown save is logged by FindSave; an unknown entry is dropped silently by SetData.
  if (SaveObject* save = FindSave(saveName)) save->SetData(entry, value);
}

std::optional<std::int32_t> SaveSystem::ParseInt(std::string_view text) {
  text = DropPlus(Trim(text));
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12abc" parses as 12 but stops at the "a", so the end test refuses it; "3000000000" exceeds 32
  // bits and is refused through ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<float> SaveSystem::ParseFloat(std::string_view text) {
  text = DropPlus(Trim(text));
  float value = 0.0f;
#if defined(__EMSCRIPTEN__)
  // The browser build's C++ library has no floating-point from_chars; strtof reads the
  // same plain decimal and exponent forms in the C locale the web runtime always uses.
  // Its own extras (hex floats, "inf", leading spaces) are refused to keep both alike.
  if (text.empty() || text[0] == ' ' || text.find_first_of("xXiInN") != std::string_view::npos) return std::nullopt;
  // strtof needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  char* stop = nullptr;
  // strtof leaves errno alone on success, so an old ERANGE would refuse a good number.
  errno = 0;
  value = std::strtof(copy.c_str(), &stop);
  if (errno == ERANGE || stop != copy.c_str() + copy.size()) return std::nullopt;
#else
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
#endif
  return value;
}

}  // namespace Base
