/*
 * Sorts a proposed name into missing, too short, containing digits or usable, and repairs it where
 * that is possible. MakeViable asks IsVaibleForSave for the status, logs every status but Viable
 * and then acts on it. An empty result means that no repair was possible, so the caller has to
 * supply a name.
 */
#include <string>

#include "engine/platform/log.h"
#include "game/util/extention_functions.h"
#include "game/util/unicode.h"

namespace Base {

ExtentionFunctions::SaveNameViabilityStatus ExtentionFunctions::IsVaibleForSave(const std::optional<std::string>& obj) {
  using Status = SaveNameViabilityStatus;
  if (!obj) return Status::Null;
  const std::string& name = *obj;
  // The literal text "Null" has four units and no digits, so without this test it would pass as
  // Viable.
  const bool isNull = name.empty() || name == "Null";
  // A short name is incomplete before anything else, even with digits in it.
  if (!isNull && Unicode::Utf16Length(name) <= 3) return Status::Incomplete;
  if (isNull) return Status::Null;
  for (char32_t c : Unicode::DecodeUtf8(name))
    if (Unicode::IsDigit(c)) return Status::HasDigits;
  return Status::Viable;
}

std::string ExtentionFunctions::MakeViable(const std::optional<std::string>& obj) {
  using Status = SaveNameViabilityStatus;
  const Status status = IsVaibleForSave(obj);
  const std::string statusName(engine::EnumName(status));
  switch (status) {
    case Status::Viable:
      return *obj;
    // `obj` may hold nothing here, so this case must not dereference it.
    case Status::Null:
      engine::Log::Info("Name was " + statusName);
      return "";
    case Status::Incomplete:
      engine::Log::Info(*obj + " Was " + statusName);
      return *obj + "_Completed_Part";
    case Status::HasDigits: {
      engine::Log::Info(*obj + " " + statusName);
      std::u32string kept;
      // "Gold2Bar" keeps seven letters and becomes "GoldBar", while "Lv12" keeps only two and
      // gives the empty text.
      std::size_t letters = 0;
      for (char32_t c : Unicode::DecodeUtf8(*obj)) {
        if (Unicode::IsDigit(c)) continue;
        kept.push_back(c);
        if (Unicode::IsLetter(c)) ++letters;
      }
      if (letters < 4) return "";
      return Unicode::EncodeUtf8(kept);
    }
  }
  return "";
}

}  // namespace Base
