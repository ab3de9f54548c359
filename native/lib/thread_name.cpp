/*
 * Names the calling thread through pthreads, keeping its first 15 characters.
 */
#include "lib/thread_name.h"

#include <pthread.h>

#include <cstring>
#include <string>

namespace nemba {

void name_this_thread(const char* name) {
  std::string cut(name, strnlen(name, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace nemba
