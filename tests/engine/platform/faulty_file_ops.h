#pragma once
// File operations that record what they are asked and fail on demand, for tests of
// what the file helpers do when the disk is full, a permission is refused or a flush
// is skipped. They pass everything else to the system.
#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/file_ops.h"

namespace test_support {

class FaultyFileOps : public engine::FileOps {
 public:
  // One call as recorded: its name and the path it concerns (for a descriptor, the path
  // it was opened with).
  struct Call {
    std::string op;
    std::string path;
    int flags = 0;
  };
  std::vector<Call> calls;
  // Returns the errno a call is to fail with, 0 to let it through.
  std::function<int(const Call&)> failWith;

  int Open(const char* path, int flags, mode_t mode) override {
    if (int e = Check({"open", path, flags})) return Fail(e);
    int fd = engine::FileOps::Open(path, flags, mode);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    if (int e = Check({"read", paths_[fd]})) return Fail(e);
    return engine::FileOps::Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (int e = Check({"write", paths_[fd]})) return Fail(e);
    return engine::FileOps::Write(fd, data, size);
  }
  int Fsync(int fd) override {
    if (int e = Check({"fsync", paths_[fd]})) return Fail(e);
    return engine::FileOps::Fsync(fd);
  }
  int Close(int fd) override {
    const std::string path = paths_[fd];
    paths_.erase(fd);
    int result = engine::FileOps::Close(fd);
    if (int e = Check({"close", path})) return Fail(e);
    return result;
  }
  int Rename(const char* from, const char* to) override {
    if (int e = Check({"rename", from})) return Fail(e);
    return engine::FileOps::Rename(from, to);
  }
  int Unlink(const char* path) override {
    if (int e = Check({"unlink", path})) return Fail(e);
    return engine::FileOps::Unlink(path);
  }
  int Mkdir(const char* path, mode_t mode) override {
    if (int e = Check({"mkdir", path})) return Fail(e);
    return engine::FileOps::Mkdir(path, mode);
  }

 private:
  int Check(const Call& call) {
    calls.push_back(call);
    return failWith ? failWith(call) : 0;
  }
  static int Fail(int e) {
    errno = e;
    return -1;
  }
  std::map<int, std::string> paths_;
};

// Puts `ops` in place for the life of the object.
struct UsingFileOps {
  explicit UsingFileOps(engine::FileOps& ops) { engine::FileOps::Use(&ops); }
  ~UsingFileOps() { engine::FileOps::Use(nullptr); }
  UsingFileOps(const UsingFileOps&) = delete;
  UsingFileOps& operator=(const UsingFileOps&) = delete;
};

inline bool IsTemporary(const std::string& path) { return path.find(".tmp-") != std::string::npos; }

}  // namespace test_support
