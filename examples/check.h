#pragma once
// What every example ends with: says what it checks, and the exit status says whether it held.
#include <cstdio>
#include <cstdlib>

inline void Check(bool held, const char* what) {
  std::printf("%s %s\n", held ? "ok:" : "FAILED:", what);
  if (!held) std::exit(1);
}
