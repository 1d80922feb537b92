/*
 * Keeps the settings of the running process in plain file-level variables, which the static
 * getters and setters read and write directly. Only the data path takes more work: the folder set
 * by the caller wins over one worked out from the environment, and asking for it also makes the
 * folder. A counter goes up with each change of the set path, so a caller can keep a built path
 * and compare numbers.
 */
#include "engine/platform/application.h"

#include <cstdlib>
#include <system_error>

#include "engine/platform/files.h"

#ifndef BEELINE_VERSION
#define BEELINE_VERSION "0.1.0"
#endif

namespace engine {
namespace {
std::filesystem::path g_dataPath;
unsigned long long g_dataPathVersion = 0;
RuntimePlatform g_platform = RuntimePlatform::LinuxPlayer;
int g_targetFrameRate = -1;
bool g_playing = true;

// A variable that is set but empty counts as unset. With no XDG_DATA_HOME and HOME=/home/u this
// gives /home/u/.local/share/beeline.
std::filesystem::path DefaultDataPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "beeline";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "beeline";
  return std::filesystem::temp_directory_path() / "beeline";
}
}  // namespace

const char* PlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

std::filesystem::path Application::PersistentDataPath() {
  std::filesystem::path path = g_dataPath.empty() ? DefaultDataPath() : g_dataPath;
  // A failure shows at the first write into it, which makes the folders again.
  (void)MakeFolders(path);
  return path;
}
void Application::SetPersistentDataPath(std::filesystem::path path) {
  // Setting the same path again leaves the version alone. Paths compare by their spelling, so
  // "data" and "./data" count as different.
  if (path == g_dataPath) return;
  g_dataPath = std::move(path);
  ++g_dataPathVersion;
}
unsigned long long Application::PersistentDataPathVersion() { return g_dataPathVersion; }
RuntimePlatform Application::Platform() { return g_platform; }
void Application::SetPlatform(RuntimePlatform platform) { g_platform = platform; }
int Application::TargetFrameRate() { return g_targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { g_targetFrameRate = fps; }
bool Application::IsPlaying() { return g_playing; }
void Application::SetPlaying(bool playing) { g_playing = playing; }
std::string Application::Version() { return BEELINE_VERSION; }

}  // namespace engine
