// The end-sequence and results pictures open a real GL context: the same driver-leak
// handling as the render tests, so the sanitizer build reports only our own leaks.
#include "tests/engine/render/driver_leaks.cpp"
