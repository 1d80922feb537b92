/*
 * Runs a small HTTP server on a thread of its own, started by the constructor and joined by the
 * destructor. The thread takes one connection at a time: it reads a request, picks the status,
 * notes the rows, answers and closes. The test's thread queues statuses and reads the results
 * meanwhile, so what both touch is atomic or held under one mutex.
 */
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace store_test {

// A collector on 127.0.0.1 for the upload's tests and benchmark: it answers the statuses
// queued in `Script` first, then 200, and keeps the rows of every request it answers 200,
// by event id (unless `keepRows` is off, as a benchmark wants nothing but the answer).
class FakeCollector {
 public:
  explicit FakeCollector(bool keepRows = true) : keepRows_(keepRows) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The port was left zero, so the system picked a free one; reading the bound address back is
    // how `url()` learns it.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeCollector() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Replaces whatever is still queued; each request then uses up one status.
  void Script(std::vector<int> statuses) {
    std::lock_guard lock(mutex_);
    script_ = std::move(statuses);
  }
  std::map<std::string, int> rows() {  // event id: times received
    std::lock_guard lock(mutex_);
    return rows_;
  }
  int requests() const { return requests_; }
  std::string lastTarget() {
    std::lock_guard lock(mutex_);
    return lastTarget_;
  }

 private:
  void Serve() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string in;
      char buf[4096];
      std::size_t headerEnd = std::string::npos, length = 0;
      for (;;) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
        if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
          const auto at = in.find("Content-Length: ");
          length = at == std::string::npos ? 0 : std::stoul(in.substr(at + 16));
        }
        // With the blank line found at 120 and a length of 50, the request is whole at 174 bytes,
        // however many reads that takes.
        if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + length) break;
      }
      ++requests_;
      int status = 200;
      {
        // Noted before the answer is sent, so a client that has its 200 finds its rows already
        // counted.
        std::lock_guard lock(mutex_);
        lastTarget_ = in.substr(0, in.find("\r\n"));
        if (!script_.empty()) {
          status = script_.front();
          script_.erase(script_.begin());
        }
        if (status == 200 && keepRows_ && headerEnd != std::string::npos) {
          std::string body = in.substr(headerEnd + 4);
          // Only lines ended by a newline count; a last one without it is passed over.
          for (std::size_t p = 0, e; (e = body.find('\n', p)) != std::string::npos; p = e + 1) {
            // Exceptions are off: a line that isn't JSON comes back as a discarded value, which is
            // no object.
            auto row = nlohmann::json::parse(body.substr(p, e - p), nullptr, false);
            if (row.is_object()) ++rows_[row.value("event_id", "")];
          }
        }
      }
      const std::string answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope";
      ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  const bool keepRows_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::vector<int> script_;
  std::map<std::string, int> rows_;
  std::string lastTarget_;
  std::thread thread_;
};

}  // namespace store_test
