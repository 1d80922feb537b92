#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "engine/platform/log.h"
#include "game/save/save_file.h"
#include "game/save/save_object.h"

namespace {
void Author(Base::SaveObject& save) {
  save.SaveName = "MainSave";
  save.SaveCluster = {{"TutorialPlayed", "0"}, {"GameFinished", "0"}, {"PlayerLevel", "0"}, {"PreviewLevel", "0"}};
}

void Check(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::Log::SetSink([](engine::LogLevel, std::string_view) {}), true);
  (void)quiet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Base::SaveObject save;
  Author(save);
  const std::string before = Base::SaveFile::Encode(save);
  if (Base::SaveFile::Apply(bytes, save)) {
    Check(Base::SaveFile::Encode(save) == before);
    return 0;
  }
  // Whatever was accepted is a usable save: its own name, unique entry names, and
  // every authored entry still there.
  Check(save.SaveName == "MainSave");
  std::set<std::string> names;
  for (const auto& entry : save.SaveCluster) Check(names.insert(entry.Name).second);
  for (const char* authored : {"TutorialPlayed", "GameFinished", "PlayerLevel", "PreviewLevel"})
    Check(names.count(authored) == 1);
  // ...and it writes back to a file that reads to the same values.
  const std::string written = Base::SaveFile::Encode(save);
  Base::SaveObject reread;
  Author(reread);
  Check(!Base::SaveFile::Apply(written, reread));
  Check(Base::SaveFile::Encode(reread) == written);
  return 0;
}
