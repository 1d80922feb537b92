#pragma once
#include <string>

namespace engine {

// The program's claim on its data folder. A run that cannot keep what it writes there
// (the folder is a file, is not writable, its disk is full) or that finds another copy
// of the program holding it still plays; it only keeps its hands off the files, so
// progress is never half kept nor another copy's files overwritten.
class DataFolder {
 public:
  // Makes the folder when missing, takes its lock (".lock", held until the process
  // ends), removes the temporary files interrupted writes left there (and one folder
  // down) and tries a small write. Returns one line saying why this run keeps nothing,
  // empty when the folder is usable. Called once at start.
  static std::string Claim();
  // False once Claim found a problem; true before any Claim (tests, tools).
  static bool CanWrite();
  // This run keeps its hands off the folder for a reason found outside it (a browser tab
  // that is not the one holding the game's storage, a browser without a store): CanWrite
  // is false from now on, as after a Claim that found a problem.
  static void Decline();
  // Gives the lock back and forgets the verdict (tests).
  static void Release();
};

}  // namespace engine
