#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

// Lists lent to their users and given back emptied, each keeping its room: a list that left
// with its user (a slot freed, a component's routines stopped) took its room along, and the
// next user grew a new one, in some frame. The pool has room for every list it made, lent or
// not, so giving one back never allocates; a list that grew by itself while none was left to
// lend is one more than that, and is let go.
template <class T>
class ListPool {
 public:
  using List = std::vector<T>;

  // `count` more lists, each with room for `room` items.
  void Make(std::size_t count, std::size_t room) {
    made_ += count;
    lists_.reserve(made_);
    for (std::size_t i = 0; i < count; ++i) {
      List list;
      list.reserve(room);
      lists_.push_back(std::move(list));
    }
  }
  std::size_t made() const { return made_; }
  bool empty() const { return lists_.empty(); }

  // A list with room, or one without when none is left.
  List Borrow() {
    if (lists_.empty()) return {};
    List list = std::move(lists_.back());
    lists_.pop_back();
    return list;
  }
  void Return(List&& list) {
    if (list.capacity() == 0) return;
    list.clear();
    if (lists_.size() < lists_.capacity()) lists_.push_back(std::move(list));
  }

 private:
  std::vector<List> lists_;
  std::size_t made_ = 0;
};

}  // namespace engine
