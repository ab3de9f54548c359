#include "recording/recording_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace nemba {

bool take_recording_lock(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool try_recording_lock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return true;  // a file system without locks: no recorder holds one either
  }
  return true;
}

}  // namespace nemba
