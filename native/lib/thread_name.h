#pragma once

namespace nemba {

// Names the calling thread, cut to the 15 characters the system keeps.
void name_this_thread(const char* name);

}  // namespace nemba
