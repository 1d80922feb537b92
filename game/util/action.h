#pragma once
#include "engine/core/event.h"

namespace Base {

// A callback field that any number of functions subscribe to, as a component offers to
// its collaborators (`ScoreAdd`, `OverrideStopCombo`): the engine's one delegate under
// the name the game has always used for it.
//   action.Add(Action<int>::Bind<&Foo::OnValue>(foo));  action.Invoke(3);
template <class... Args>
using Action = engine::Event<Args...>;

}  // namespace Base
