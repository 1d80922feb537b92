// Mesa's EGL and software rasteriser keep allocations of their own until the process
// ends, and unload before LeakSanitizer looks, so their leaks show as unnamed frames
// that no suppression can match. Keeping those libraries loaded names the frames, and
// the suppressions below then leave only this program's own leaks to report.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libglapi.so\n"
         "leak:libLLVM\n";
}

namespace {
__attribute__((constructor)) void KeepGraphicsDriverLoaded() {
  // A library that is not there is fine: then it cannot leak either.
  dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}
}  // namespace
