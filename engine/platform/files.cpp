/*
 * Turns a write into a chain in which each step must succeed before the next: folders, temporary
 * file, data, flush, rename, folder flush. Reads share one bounded routine, and the two public
 * readers differ only in whether a link is followed. Opening, reading, writing and renaming for
 * these go through FileOps::Current, while stat calls and the setting aside of damaged files go to
 * the system directly. The list of parents still owed a flush and the observer are function
 * statics, shared by all callers.
 */
#include "engine/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/platform/file_ops.h"

namespace engine {
namespace {
// Being a function static, it is built on first use, so it can be set even while other static
// objects are still being built.
std::function<void(const std::filesystem::path&)>& WrittenObserver() {
  static std::function<void(const std::filesystem::path&)> observer;
  return observer;
}

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// One write may take only part of the bytes, so the pointer and the remainder move on by what was
// taken: 10 bytes with 4 written leave 6 for the next round. EINTR means a signal came before
// anything was written, so the same range is tried again. On false, errno still holds the reason.
bool WriteAll(FileOps& ops, int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ops.Write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes a folder's entries (a rename into it, a folder made in it) to the disk. A file
// system that cannot flush a folder at all says so with EINVAL or ENOTSUP; there is
// nothing more to wait for then.
bool FlushFolder(FileOps& ops, const std::filesystem::path& folder, std::string* error) {
  // A bare file name has an empty parent path, which stands for the current folder.
  const char* path = folder.empty() ? "." : folder.c_str();
  int fd = ops.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, std::string("cannot open the folder ") + path + " to flush it: " + std::strerror(errno));
    return false;
  }
  bool ok = ops.Fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
  if (!ok) SetError(error, std::string("cannot flush the folder ") + path + ": " + std::strerror(errno));
  // Closed only after the message is built, since closing may change errno.
  ops.Close(fd);
  return ok;
}

// Parents of folders made whose flush failed: flushed again before the next folder is
// made or file written, so a folder's entry is not forgotten once its first write failed.
std::vector<std::filesystem::path>& UnflushedParents() {
  static std::vector<std::filesystem::path> parents;
  return parents;
}

bool FlushUnflushedParents(FileOps& ops, std::string* error) {
  auto& parents = UnflushedParents();
  // Parents that fail again are gathered apart and then replace the list, so the next call retries
  // just what is still owed.
  std::vector<std::filesystem::path> still;
  for (auto& parent : parents) {
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0) continue;  // gone: nothing of it to keep
    if (!FlushFolder(ops, parent, error)) still.push_back(parent);
  }
  parents = std::move(still);
  return parents.empty();
}

// Makes a temporary file next to `path` that did not exist before: O_EXCL refuses any
// name already taken, by a file or a link, so nothing existing is ever opened.
int CreateTemporary(FileOps& ops, const std::filesystem::path& path, std::filesystem::path& temp) {
  // The process id keeps running copies apart and the counter keeps writes within one process
  // apart. A leftover from an earlier process with the same id gives EEXIST, and the next number
  // is tried.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    int fd = ops.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}
}  // namespace

namespace {
bool MakeFoldersReporting(const std::filesystem::path& folder, std::string* error) {
  FileOps& ops = FileOps::Current();
  // A flush still owed is tried again, but does not keep the folder from being made.
  bool flushed = FlushUnflushedParents(ops, error);
  std::filesystem::path target = folder.lexically_normal();
  if (!target.empty() && !target.has_filename()) target = target.parent_path();  // "a/b/" is "a/b"
  std::vector<std::filesystem::path> missing;  // the deepest first
  struct stat st {};
  // Climbs until something exists. For "a/b/c" with only "a" present, the list becomes "a/b/c",
  // "a/b", and walking it backwards makes "a/b" before "a/b/c".
  for (std::filesystem::path p = target; !p.empty(); p = p.parent_path()) {
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        SetError(error, p.string() + " is not a folder");
        return false;
      }
      break;
    }
    missing.push_back(p);
    // A root is its own parent, so without this stop the climb would never end there.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another thread or process may have made the folder since the stat
    // above.
    if (ops.Mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) {
      SetError(error, "cannot make the folder " + it->string() + ": " + std::strerror(errno));
      return false;
    }
    // A failed flush does not stop the deeper folders from being made; it is remembered for the
    // next call, and this call still returns false.
    if (!FlushFolder(ops, it->parent_path(), error)) {
      UnflushedParents().push_back(it->parent_path());
      flushed = false;
    }
  }
  return flushed;
}

bool WriteReporting(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  FileOps& ops = FileOps::Current();
  const std::filesystem::path folder = path.parent_path();
  // A flush that is still owed stops the write here too, before a temporary file exists.
  if (!MakeFoldersReporting(folder, error)) return false;
  std::filesystem::path temp;
  int fd = CreateTemporary(ops, path, temp);
  if (fd < 0) {
    SetError(error, "cannot create a temporary file beside " + path.string() + ": " + std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(ops, fd, bytes);
  // Later calls may overwrite errno, so the value belonging to the first failure is kept for the
  // message.
  int savedErrno = errno;
  if (ok && ops.Fsync(fd) != 0) {
    ok = false;
    savedErrno = errno;
  }
  // Close comes first in the condition so that it runs even after a failed write. Its own failure
  // counts as well, because some file systems report a write error only then.
  if (ops.Close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ops.Unlink(temp.c_str());
    SetError(error, "cannot write " + temp.string() + ": " + std::strerror(savedErrno));
    return false;
  }
  if (ops.Rename(temp.c_str(), path.c_str()) != 0) {
    savedErrno = errno;
    ops.Unlink(temp.c_str());
    SetError(error, "cannot replace " + path.string() + ": " + std::strerror(savedErrno));
    return false;
  }
  // The observer is called only past this point, so it hears of no file whose folder entry could
  // not be flushed.
  if (!FlushFolder(ops, folder, error)) return false;
  if (WrittenObserver()) WrittenObserver()(path);
  return true;
}
}  // namespace

std::optional<std::string> MakeFolders(const std::filesystem::path& folder) {
  std::string error;
  if (MakeFoldersReporting(folder, &error)) return std::nullopt;
  return error;
}

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::string error;
  if (WriteReporting(path, bytes, &error)) return std::nullopt;
  return error;
}

void SetFileWrittenObserver(std::function<void(const std::filesystem::path&)> observer) {
  WrittenObserver() = std::move(observer);
}

namespace {
Result<std::string, ReadFailure> ReadBounded(const std::filesystem::path& path, std::size_t maxBytes,
                                             bool followLinks) {
  auto fail = [](ReadProblem why, std::string message) -> Result<std::string, ReadFailure> {
    return Fail(ReadFailure{why, std::move(message)});
  };
  FileOps& ops = FileOps::Current();
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the type check below then
  // refuses it. O_NOFOLLOW concerns only the last part of the path, so folders above it may still
  // be links.
  int fd = ops.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW), 0);
  if (fd < 0) {
    if (!followLinks && errno == ELOOP) return fail(ReadProblem::Link, path.string() + " is a link, which is not read");
    if (errno == ENOENT || errno == ENOTDIR) return fail(ReadProblem::Missing, path.string() + " does not exist");
    return fail(ReadProblem::CannotOpen, "cannot open " + path.string() + ": " + std::strerror(errno));
  }
  struct stat st {};
  // Asks the open descriptor rather than the path, so the file checked is the one read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ops.Close(fd);
    return fail(ReadProblem::NotAFile, path.string() + " is not a file");
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size > maxBytes) {
    ops.Close(fd);
    return fail(ReadProblem::TooLarge, path.string() + " is " + std::to_string(size) + " bytes, more than the " +
                                           std::to_string(maxBytes) + " allowed");
  }
  // One byte more than the size is asked for, so a file that grew since the size check
  // is refused rather than cut.
  std::string data(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ops.Read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int readErrno = errno;
      ops.Close(fd);
      return fail(ReadProblem::CannotOpen, "cannot read " + path.string() + ": " + std::strerror(readErrno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // With a size of 10 the buffer holds 11 bytes, and an 11th byte read proves growth. A file that
  // shrank ends the loop early instead, and the resize below drops the unused tail.
  if (got > size) {
    ops.Close(fd);
    return fail(ReadProblem::TooLarge, path.string() + " grew while being read");
  }
  ops.Close(fd);
  data.resize(got);
  return data;
}
}  // namespace

Result<std::string, ReadFailure> ReadFileBounded(const std::filesystem::path& path, std::size_t maxBytes) {
  return ReadBounded(path, maxBytes, /*followLinks=*/true);
}

Result<std::string, ReadFailure> ReadDataFileBounded(const std::filesystem::path& path, std::size_t maxBytes) {
  return ReadBounded(path, maxBytes, /*followLinks=*/false);
}

std::filesystem::path KeepDamagedFileAside(const std::filesystem::path& path) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path target = path;
    target += ".damaged-" + std::to_string(n);
    // symlink_status looks at a link itself, so a link pointing nowhere also counts as a taken
    // name and is not replaced by the rename.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) continue;
    std::filesystem::rename(path, target, ec);
    if (ec) return {};
    return target;
  }
  return {};
}

bool IsSymlink(const std::filesystem::path& path) {
  struct stat st {};
  // lstat describes the link, where stat would describe its target.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace engine
