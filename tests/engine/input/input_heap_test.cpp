// The replacement operator new of this test program (once per program).
#include "tests/engine/core/heap_count.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

namespace engine {

// A fresh system's first frames of input (a press, a burst of drags, keys, a release) go
// through its queues without growing them, and are all latched.
TEST(InputHeap, FirstFramesOfInput_QueueAndLatchWithoutAllocating) {
  World world;
  InputSystem& input = world.System<InputSystem>();
  world.Tick(1.0f / 60.0f);
  bool held = false, released = false;
  const long long allocations = heap_count::During([&] {
    input.PointerDown({100, 500});
    world.Tick(1.0f / 60.0f);
    for (int frame = 0; frame < 3; ++frame) {
      for (int i = 0; i < 20; ++i) input.PointerMove({100.0f + static_cast<float>(i + 20 * frame), 500});
      input.Key(KeyCode::A, frame % 2 == 0);
      world.Tick(1.0f / 60.0f);
      held = Input::GetMouseButton(0);
    }
    input.PointerUp({200, 500});
    world.Tick(1.0f / 60.0f);
    released = Input::GetMouseButtonUp(0);
  });
  EXPECT_TRUE(held);
  EXPECT_TRUE(released);
  EXPECT_EQ(allocations, 0);
}

}  // namespace engine
