#pragma once
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The engine's log. Switching it off silences every message, as a shipped game does
// once it has booted; the sink can be replaced so tests see exactly what was emitted.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, std::string_view message);

  // Messages of the platform about the machine's own state (a damaged save or settings
  // file kept aside, storage that cannot be written). The game's log switch does not
  // silence them: an engineer must be able to see why progress was reset.
  static void System(LogLevel level, std::string_view message);

  static void SetEnabled(bool enabled);
  static bool IsEnabled();
  // Keeps the log on whatever SetEnabled says (a run asked to be verbose).
  static void SetVerbose(bool verbose);

  // Replaces the sink (stderr by default); an empty sink restores the default.
  static void SetSink(Sink sink);
};

// What an exception says, for messages ("unknown exception" when it is not a
// std::exception).
std::string DescribeException(const std::exception_ptr& error);

// Reports an error that nothing caught (an exception escaping a fire-and-forget task
// or a routine). It is not a log message: it reaches the error handler even while the
// log is switched off, because losing it would hide a real fault.
class UnhandledErrors {
 public:
  using Handler = std::function<void(std::string_view)>;
  static void Report(std::string_view what);
  static void SetHandler(Handler handler);  // empty restores the default (stderr)
  static int Count();                       // reports since start, for tests
};

}  // namespace engine
