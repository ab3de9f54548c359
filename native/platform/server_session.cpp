/*
 * A thread-local pointer holds the calling thread's outermost session. read_server reuses that
 * session's connection, opened at first use; otherwise it opens a connection for the one reading,
 * and the connection is released afterwards.
 */
#include "platform/server_session.h"

#include "platform/server_access.h"

namespace nemba::platform {
namespace {
thread_local ServerSession* thread_session = nullptr;
}  // namespace

// A nested session leaves the pointer alone, so its destructor does not clear the outer one's.
ServerSession::ServerSession() : outermost_(thread_session == nullptr) {
  if (outermost_) thread_session = this;
}

ServerSession::~ServerSession() {
  if (outermost_) thread_session = nullptr;
}

ServerSession* ServerSession::current() { return thread_session; }

ServerLink& ServerSession::link() {
  if (!link_) link_ = open_server_link();
  return *link_;
}

ServerReading read_server() {
  if (ServerSession* session = ServerSession::current()) return read_over(session->link());
  ServerLinkPtr own = open_server_link();
  return read_over(*own);
}

}  // namespace nemba::platform
