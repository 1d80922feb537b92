#pragma once
#include "game/util/action.h"

namespace Base {

// A callable without arguments bound to a target object, or to none for a static
// function, as the event hub keeps them. Two functions are the same when both the
// target and the method are the same: that identity is what subscription tables are
// keyed on. A function bound to a scene object or component is not called once that
// object has been destroyed.
//   EventFunction::Bind<&Foo::OnStart>(foo)   EventFunction::Static<&Reset>()
using EventFunction = Action<>::Handler;

}  // namespace Base
