#pragma once

union SDL_Event;

namespace engine {

class InputSystem;

// Translates one SDL event into the input system's events; returns whether it was an
// input event. `pixelScale` converts window points to drawable pixels (high-DPI), so
// pointer positions share the renderer's and the UI's pixel space.
//
// Touch is the primary pointer on a phone; the mouse events SDL synthesises from touches
// are dropped so that one finger is never seen twice.
bool FeedSdlEvent(InputSystem& input, const SDL_Event& event, float pixelScaleX, float pixelScaleY);

}  // namespace engine
