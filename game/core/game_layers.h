#pragma once

namespace Base {

// The object layers (SceneObject::layer, "layer" in authored JSON) the game gives a
// meaning to. Whatever meets the player asks for its layer rather than for the
// player's class, so the track's pieces need not know the player's code.
struct GameLayers {
  static constexpr int Default = 0;
  static constexpr int Player = 8;
};

}  // namespace Base
