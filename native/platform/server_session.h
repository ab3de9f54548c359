#pragma once
// One connection to the sound server for a run of questions. While a session
// lives on a thread, every question that thread asks of the server (the
// capture module's functions and the input-stream layer's device and
// configuration questions) goes over the session's connection, opened at the
// first question; without one, each question opens and closes a connection
// of its own. A recording's start asks about half a dozen in a row.
#include <memory>

namespace nemba::platform {

// One connection of the platform build (the fake build only counts them).
struct ServerLink;
struct ServerLinkDeleter {
  void operator()(ServerLink* link) const;
};
using ServerLinkPtr = std::unique_ptr<ServerLink, ServerLinkDeleter>;

class ServerSession {
 public:
  // Within a session that already lives on this thread, the outer one's
  // connection is used.
  ServerSession();
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  // The session of the calling thread, or null.
  static ServerSession* current();
  // Opened at the first call.
  ServerLink& link();

 private:
  bool outermost_;
  ServerLinkPtr link_;
};

}  // namespace nemba::platform
