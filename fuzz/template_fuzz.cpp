#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/field_codec.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace {
void Check(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

// Any bytes as an authored object tree: refused with a DataError, or parsed into a
// template that builds (or refuses to, leaving nothing behind) as many objects as it
// counts. Prefabs resolve against the shipped assets, whose component types this
// target does not all know: that too must be a DataError.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::Log::SetEnabled(false), engine::UnhandledErrors::SetHandler([](std::string_view) {}), true);
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<engine::Template> tpl;
  try {
    tpl = engine::Template::ParseText(text, "fuzz.json");
  } catch (const engine::DataError&) {
    return 0;
  }
  engine::World world;
  try {
    world.Instantiate(*tpl);
  } catch (const engine::DataError&) {
    Check(world.objectCount() == 0);
    return 0;
  }
  Check(world.objectCount() == tpl->objectCount());
  return 0;
}
