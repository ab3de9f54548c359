#include "shell/shell.h"

#include <filesystem>
#include <system_error>

#include "shell/gtk_shell.h"

namespace nemba::shell {

Result<int> run_shell(ShellBuilder builder, const config::AppContext& context, int argc, char** argv) {
  // Saved now: a restart starts this same file again even if it was replaced meanwhile.
  std::error_code ec;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec && argc > 0) executable = std::filesystem::absolute(argv[0], ec);
  std::vector<std::string> arguments(argv, argv + argc);
  GtkShell shell(std::move(builder), context, executable, arguments);
  return shell.run(argc, argv);
}

}  // namespace nemba::shell
