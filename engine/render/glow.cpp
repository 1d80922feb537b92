/*
 * Registers the Glow component and ties each authored name to its member; renderOrder_ is not
 * among them.
 */
#include "engine/render/glow.h"

namespace engine {

void Glow::Fields(FieldList<Glow>& f) {
  f.Add("color", &Glow::color);
  f.Add("strength", &Glow::strength);
  f.Add("size", &Glow::size);
}

}  // namespace engine

BEELINE_COMPONENT(engine::Glow, "Glow");
