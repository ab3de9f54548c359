/*
 * The constructor binds a listening socket to a free loopback port and starts one thread, which
 * handles connections strictly one at a time. For each connection it reads the request up to its
 * blank line, looks the path up among redirects and then among bodies, writes the whole answer and
 * closes the connection. Tests change paths and switches from their own thread, so the maps sit
 * behind a mutex and the switches and counter are atomics. The destructor stops the thread by
 * shutting the listener down and then joins it.
 */
#pragma once
// A one-thread HTTP server on 127.0.0.1 for tests: serves fixed bodies by
// path, redirects by path, 404 for anything else; answers without a length,
// or late, when asked to, and counts its answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>

namespace nemba::updater::testing {

class LoopbackServer {
 public:
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero in the zeroed address, so bind picks a free port, which getsockname then
    // reports.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 8);
    // The thread starts only after port_ is set, so url() is right from the moment the constructor
    // returns.
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // Shutting down and closing the listener makes the serving thread's blocked accept4 return an
    // error, so serve returns and join can finish.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  void put(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::move(body);
  }
  void redirect(const std::string& path, std::string location) {
    std::lock_guard lock(mutex_);
    redirects_[path] = std::move(location);
  }
  // Read when the next answer is built, so a change applies to answers not yet built.
  void send_length(bool on) { send_length_ = on; }
  void answer_after(std::chrono::milliseconds delay) { delay_ = delay; }
  // Incremented only after an answer is written and its connection closed. A test can therefore
  // tell whether any answer has gone out yet.
  std::size_t answers() const { return answers_; }
  std::string url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

 private:
  void serve() {
    while (!stopping_) {
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // Reads until the header's blank line. If the client closes or errors first, whatever was
      // read so far is used.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      // Takes the text from the fifth character up to the next space, which is the target of a
      // "GET" request; for example, "GET /x HTTP/1.1" gives "/x".
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      std::string answer;
      {
        std::lock_guard lock(mutex_);
        auto found = bodies_.find(path);
        auto moved = redirects_.find(path);
        // A redirect for a path wins over a body stored at the same path.
        if (moved != redirects_.end()) {
          answer = fmt::format(
              "HTTP/1.1 302 Found\r\nLocation: {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
              moved->second);
        } else if (found == bodies_.end()) {
          answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else if (send_length_) {
          answer = fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
                               found->second.size(), found->second);
        } else {
          // Without Content-Length, the client can only find the body's end when the connection
          // closes.
          answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + found->second;
        }
      }
      // The delay comes after the answer is chosen and before any byte is written, so answers()
      // stays unchanged while the server waits.
      std::this_thread::sleep_for(delay_.load());
      std::size_t sent = 0;
      while (sent < answer.size()) {
        ssize_t put = ::write(client, answer.data() + sent, answer.size() - sent);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
      }
      ::close(client);
      ++answers_;
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> send_length_{true};
  std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
  std::atomic<std::size_t> answers_{0};
  std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::map<std::string, std::string> redirects_;
  std::thread thread_;
};

}  // namespace nemba::updater::testing
