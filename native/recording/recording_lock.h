#pragma once
// The recorder holds an exclusive lock (flock) on the WAV file it writes for
// as long as it writes it, and the clean-up of leftovers leaves a locked file
// alone. The lock ends with the process, so a file that a crash left behind
// is a leftover like any other.
namespace nemba {

// Waits for the lock on the open file; false when the system refuses it.
bool take_recording_lock(int fd);

// Takes the lock on the open file unless someone holds it; false when the
// file is being recorded. Held until the descriptor is closed.
bool try_recording_lock(int fd);

}  // namespace nemba
