#pragma once
// A private desktop task store for tests: a D-Bus session bus of its own (no
// service activation, so nothing starts unless the test starts it), the
// store's home, configuration, data and cache folders in a fresh temporary
// folder, and Evolution Data Server's registry and calendar factory started
// on demand. Every process is stopped by its PID when the fixture goes. The
// test process's own environment is pointed at the private bus and folders,
// so each test that uses it must run in a process of its own.
#include <gio/gio.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/gobject_ref.h"

namespace nemba::testing {

class TaskStoreFixture {
 public:
  TaskStoreFixture();  // starts the bus
  ~TaskStoreFixture();
  TaskStoreFixture(const TaskStoreFixture&) = delete;
  TaskStoreFixture& operator=(const TaskStoreFixture&) = delete;

  // Starts the registry and the calendar factory and waits until the default
  // task list opens. Throws when the store does not come up.
  void start_store();
  // Freezes the registry and the factory (SIGSTOP): they keep their names on
  // the bus and answer nothing.
  void freeze_store();

  const std::filesystem::path& root() const { return root_; }

 private:
  pid_t start(const std::vector<std::string>& argv, const std::string& log_name);
  void stop(pid_t& pid);

  std::filesystem::path root_;
  pid_t bus_ = -1;
  pid_t registry_ = -1;
  pid_t factory_ = -1;
  // The process's shared session connection, held until the bus is gone.
  GObjectRef<GDBusConnection> session_;
};

}  // namespace nemba::testing
