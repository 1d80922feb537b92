#pragma once
#include <sys/types.h>

#include <cstddef>

namespace engine {

// The system calls the file helpers make, behind one replaceable object, so a test
// can watch the order of the calls (the flush before the rename) or make one of them
// fail the way a full disk or a refused permission does. Each call behaves like the
// system call of its name: a negative result with errno set on failure.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, std::size_t size);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int Mkdir(const char* path, mode_t mode);

  // The object in use: the system's unless a test put its own in place.
  static FileOps& Current();
  // `ops` must outlive its use; nullptr restores the system's.
  static void Use(FileOps* ops);
};

}  // namespace engine
