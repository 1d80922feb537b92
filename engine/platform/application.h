#pragma once
#include <filesystem>
#include <string>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, IPhonePlayer, Android, WebGLPlayer };

const char* PlatformName(RuntimePlatform platform);

// Process-wide facts and settings of the running app. Everything here can be
// overridden so that tests and headless runs are deterministic.
class Application {
 public:
  // The folder where the app keeps what must survive a restart. Defaults to
  // $XDG_DATA_HOME/beeline (or ~/.local/share/beeline); --data-dir overrides it.
  // The folder is created on first use.
  static std::filesystem::path PersistentDataPath();
  static void SetPersistentDataPath(std::filesystem::path path);  // empty restores the default
  // Goes up each time SetPersistentDataPath names another folder: what a user of the folder
  // checks each frame instead of building the path again.
  static unsigned long long PersistentDataPathVersion();

  static RuntimePlatform Platform();
  static void SetPlatform(RuntimePlatform platform);

  // -1 means the platform's default.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);

  // False once the app has begun to quit; work resumed after a wait checks it.
  static bool IsPlaying();
  static void SetPlaying(bool playing);

  static std::string Version();
};

}  // namespace engine
