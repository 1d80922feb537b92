/*
 * Forwards file calls straight to the system and keeps the pointer that decides which object
 * callers get. Current hands that object out, and Use swaps it for another.
 */
#include "engine/platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace engine {
namespace {
FileOps g_system;
// Never null: it starts at the system's object and Use turns a null into it, so Current can
// dereference it unchecked.
FileOps* g_current = &g_system;
}  // namespace

int FileOps::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileOps::Read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t FileOps::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int FileOps::Fsync(int fd) { return ::fsync(fd); }
int FileOps::Close(int fd) { return ::close(fd); }
int FileOps::Rename(const char* from, const char* to) { return std::rename(from, to); }
int FileOps::Unlink(const char* path) { return ::unlink(path); }
int FileOps::Mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }

FileOps& FileOps::Current() { return *g_current; }
void FileOps::Use(FileOps* ops) { g_current = ops ? ops : &g_system; }

}  // namespace engine
