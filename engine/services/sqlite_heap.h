#pragma once
#include <cstddef>

namespace engine {

// SQLite's memory, kept for reuse. A block SQLite frees goes back to a free list of its size
// class instead of to the system, and the next request of that class takes it from there, so
// once the store has done a kind of work (open, record, trim) doing it again takes nothing
// from the system: recording an event in the middle of a level allocates nothing.
//
// The lists only keep what SQLite itself once held at the same time, so they are bounded by
// its own peak (its page cache has a limit of its own). Blocks larger than the largest class
// go to the system and back each time; SQLite asks for those only when it opens a database.
class SqliteHeap {
 public:
  // Hands SQLite this heap. It must come before SQLite's first use in the process: after
  // that SQLite keeps the system's heap, and this says false. Later calls do nothing.
  static bool Install();
  static bool Installed();

  // Blocks taken from the system for SQLite so far (a reused block is not counted).
  static long long SystemAllocations();

  // The capacity of the class a request of `bytes` is served from; bytes itself past the
  // largest class.
  static std::size_t ClassCapacity(std::size_t bytes);
};

}  // namespace engine
