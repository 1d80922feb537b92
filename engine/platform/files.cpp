#include "engine/platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {
namespace {
std::function<void(const std::filesystem::path&)>& WrittenObserver() {
  static std::function<void(const std::filesystem::path&)> observer;
  return observer;
}

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void FlushFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  std::error_code ec;
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  std::filesystem::path temp = path;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, "cannot create " + temp.string() + ": " + std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  int savedErrno = errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    savedErrno = errno;
  }
  ::close(fd);
  if (!ok) {
    ::unlink(temp.c_str());
    SetError(error, "cannot write " + temp.string() + ": " + std::strerror(savedErrno));
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    savedErrno = errno;
    ::unlink(temp.c_str());
    SetError(error, "cannot replace " + path.string() + ": " + std::strerror(savedErrno));
    return false;
  }
  FlushFolder(folder);
  if (WrittenObserver()) WrittenObserver()(path);
  return true;
}

void SetFileWrittenObserver(std::function<void(const std::filesystem::path&)> observer) {
  WrittenObserver() = std::move(observer);
}

std::optional<std::string> ReadFileBounded(const std::filesystem::path& path, std::size_t maxBytes,
                                           std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    SetError(error, path.string() + " does not exist");
    return std::nullopt;
  }
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    SetError(error, "cannot read the size of " + path.string());
    return std::nullopt;
  }
  if (size > maxBytes) {
    SetError(error, path.string() + " is " + std::to_string(size) + " bytes, more than the " +
                        std::to_string(maxBytes) + " allowed");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetError(error, "cannot open " + path.string());
    return std::nullopt;
  }
  std::string data(static_cast<std::size_t>(size), '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<std::size_t>(in.gcount()));
  // A file that grew between the size check and the read is still bounded.
  if (in.peek() != std::char_traits<char>::eof()) {
    SetError(error, path.string() + " grew past the allowed size while being read");
    return std::nullopt;
  }
  return data;
}

std::filesystem::path KeepDamagedFileAside(const std::filesystem::path& path) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path target = path;
    target += ".damaged-" + std::to_string(n);
    if (std::filesystem::exists(target, ec)) continue;
    std::filesystem::rename(path, target, ec);
    if (ec) return {};
    return target;
  }
  return {};
}

}  // namespace engine
