#pragma once
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

// The listeners of one widget event, called in the order they were added. A listener
// added while the event runs is called from the next time on.
template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;
  void AddListener(Listener listener) {
    if (listener) listeners_.push_back(std::move(listener));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) {
    auto snapshot = listeners_;
    for (auto& l : snapshot) l(args...);
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace engine::ui
