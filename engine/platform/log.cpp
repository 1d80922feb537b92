/*
 * Sends log messages and unhandled errors to a replaceable receiver each, or to stderr when none
 * is set. Write obeys the on/off switch, while System and UnhandledErrors::Report bypass it. The
 * switches, receivers and error count are shared by the whole process.
 */
#include "engine/platform/log.h"

#include <cstdio>

namespace engine {
namespace {
bool g_enabled = true;
bool g_verbose = false;
Log::Sink g_sink;
UnhandledErrors::Handler g_unhandled;
int g_unhandledCount = 0;

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  if (!IsEnabled()) return;
  if (g_sink) {
    g_sink(level, message);
    return;
  }
  // A string_view need not end in a zero byte, so its length is passed along with the pointer.
  std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

void Log::System(LogLevel level, std::string_view message) {
  if (g_sink) {
    g_sink(level, message);
    return;
  }
  std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

void Log::SetEnabled(bool enabled) { g_enabled = enabled; }
// Verbose overrides the switch without changing it: turning verbose off brings back whatever
// SetEnabled last chose.
bool Log::IsEnabled() { return g_enabled || g_verbose; }
void Log::SetVerbose(bool verbose) { g_verbose = verbose; }
void Log::SetSink(Sink sink) { g_sink = std::move(sink); }

std::string DescribeException(const std::exception_ptr& error) {
  // An exception_ptr cannot be looked into directly; rethrowing it lets the catch clauses sort it
  // by type.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void UnhandledErrors::Report(std::string_view what) {
  // Counted before the handler is called, so reports a handler takes are included.
  ++g_unhandledCount;
  if (g_unhandled) {
    g_unhandled(what);
    return;
  }
  std::fprintf(stderr, "[unhandled error] %.*s\n", static_cast<int>(what.size()), what.data());
}
void UnhandledErrors::SetHandler(Handler handler) { g_unhandled = std::move(handler); }
int UnhandledErrors::Count() { return g_unhandledCount; }

}  // namespace engine
