#pragma once

namespace engine {

class World;
class GlRenderer;

// Draws the World's UI (engine/ui) over the scene, back to front, at the exact pixel
// sizes of the screen so edges and text stay crisp on every window size: images as
// rounded rectangles (a soft shadow under rounded ones), texts in the game's font
// (light text gets a dark outline so it reads over the scene), pressed buttons as the UI
// layer reports them (darker and shrunk).
void DrawUserInterface(World& world, GlRenderer& renderer);

}  // namespace engine
