#include "engine/platform/quit_signals.h"

#include <csignal>

namespace engine {
namespace {
volatile std::sig_atomic_t g_requested = 0;

extern "C" void OnQuitSignal(int) { g_requested = 1; }
}  // namespace

void QuitSignals::Install() {
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Only one polite request: the handler is reset on delivery, so a second signal ends
  // the program at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool QuitSignals::Requested() { return g_requested != 0; }
void QuitSignals::Clear() { g_requested = 0; }

}  // namespace engine
