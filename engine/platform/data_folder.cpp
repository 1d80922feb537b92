/*
 * Lets one process at a time write to the data folder, by holding a file lock for as long as a
 * descriptor stays open. Claim checks the folder, takes the lock, sweeps up leftovers and tries a
 * write, in that order; it returns an empty string on success or a message saying why nothing will
 * be saved. Failures also clear the flag that CanWrite reads, and Release sets it again.
 */
#include "engine/platform/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/platform/application.h"
#include "engine/platform/file_ops.h"
#include "engine/platform/files.h"

namespace engine {
namespace {
int g_lockFd = -1;
bool g_canWrite = true;

std::string Unusable(const std::filesystem::path& folder, const std::string& why) {
  g_canWrite = false;
  return "the data folder " + folder.string() + " cannot be used (" + why +
         "); the game plays, but keeps no progress in this run";
}

// Temporary files of writes a crash interrupted ("<file>.tmp-<pid>-<n>"). Only the
// holder of the lock removes them: no other copy can be writing one then.
bool IsStaleTemporary(const std::string& name) {
  // For "save.json.tmp-412-7" the mark is at 9 and the tail is "412-7": both halves are digits, so
  // it matches. A name that starts with the mark has no file before it and is left alone.
  const auto at = name.rfind(".tmp-");
  if (at == std::string::npos || at == 0) return false;
  const std::string tail = name.substr(at + 5);
  const auto dash = tail.find('-');
  auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
  return dash != std::string::npos && digits(tail.substr(0, dash)) && digits(tail.substr(dash + 1));
}

void RemoveStaleTemporaries(const std::filesystem::path& folder, int depth) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // The link itself is looked at, not its target, so the sweep never descends through a linked
    // folder.
    const auto status = entry.symlink_status(ec);
    if (depth > 0 && std::filesystem::is_directory(status)) RemoveStaleTemporaries(entry.path(), depth - 1);
    else if (!std::filesystem::is_directory(status) && IsStaleTemporary(entry.path().filename().string()))
      FileOps::Current().Unlink(entry.path().c_str());
  }
}

// A write as large as a save's, flushed, so a full disk shows now rather than at the
// first save.
std::string TryWrite(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / ".write-test";
  if (auto problem = WriteFileAtomically(probe, std::string(4096, '\n'))) return *problem;
  FileOps::Current().Unlink(probe.c_str());
  return {};
}
}  // namespace

std::string DataFolder::Claim() {
  // An flock belongs to one opening of the file, so a lock still held from an earlier claim would
  // refuse this one.
  Release();
  const std::filesystem::path folder = Application::PersistentDataPath();
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Unusable(folder, std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return Unusable(folder, "it is not a folder");
  const std::filesystem::path lock = folder / ".lock";
  // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold the
  // lock on.
  int fd = FileOps::Current().Open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Unusable(folder, "cannot create " + lock.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because closing may overwrite errno.
    const int lockErrno = errno;
    FileOps::Current().Close(fd);
    if (lockErrno == EWOULDBLOCK) {
      g_canWrite = false;
      return "another copy of the game is using the data folder " + folder.string() +
             "; this one plays without saving";
    }
    return Unusable(folder, "cannot lock " + lock.string() + ": " + std::strerror(lockErrno));
  }
  // Stored before the trial write: if that fails, the lock stays held until Release.
  g_lockFd = fd;
  RemoveStaleTemporaries(folder, 1);
  if (std::string error = TryWrite(folder); !error.empty()) return Unusable(folder, error);
  return {};
}

bool DataFolder::CanWrite() { return g_canWrite; }

void DataFolder::Decline() { g_canWrite = false; }

void DataFolder::Release() {
  if (g_lockFd >= 0) FileOps::Current().Close(g_lockFd);
  g_lockFd = -1;
  g_canWrite = true;
}

}  // namespace engine
