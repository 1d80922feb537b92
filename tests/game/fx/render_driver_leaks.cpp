// The offscreen picture of the honey sky opens a real GL context: the same driver-leak
// handling as the render tests, so the sanitizer build reports only our own leaks.
#include "engine/render/driver_leaks.cpp"
