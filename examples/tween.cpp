// Tweens: change a value over time with an ease, then call back. A tween belongs to the
// World that was current when it started; the World advances it every frame.
#include <cstdio>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/tween/tweens.h"
#include "examples/check.h"

int main() {
  engine::World world;
  auto& coin = world.CreateObject("Coin");

  // Move the coin 10 units up over a second, easing out; then pop it to twice its size.
  bool popped = false;
  engine::Tweens::Move(coin.transform(), {0, 10, 0}, 1.0f)
      .SetEase(engine::Ease::OutQuad)
      .OnComplete([&] {
        std::printf("risen at t=%.2f s; popping\n", engine::Time::time);
        engine::Tweens::Scale(coin.transform(), 2.0f, 0.25f).OnComplete([&] { popped = true; });
      });

  // Any value through a getter and a setter: a score counting up from 0 to 50.
  float shown = 0.0f;
  engine::Tweens::To<float>([&] { return shown; }, [&](float v) { shown = v; }, 50.0f, 0.5f);

  // A tween linked to an object dies with it, so it never writes to something gone.
  auto& spark = world.CreateObject("Spark");
  engine::Tweens::Move(spark.transform(), {5, 0, 0}, 2.0f).SetLink(spark);
  world.Destroy(spark);

  const float dt = 1.0f / 60.0f;
  for (int frame = 1; frame <= 90; ++frame) {
    world.Tick(dt);
    if (frame % 15 == 0)
      std::printf("t=%.2f s  height %.2f  score %.0f  scale %.2f\n", engine::Time::time,
                  coin.transform().position().y, shown, coin.transform().localScale().x);
  }
  Check(coin.transform().position().y > 9.99f, "the coin rose 10 units");
  Check(popped && coin.transform().localScale().x > 1.99f, "then it popped to twice its size");
  Check(shown == 50.0f, "the score counted up to 50");
  return 0;
}
