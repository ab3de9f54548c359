/*
 * Runs a task on the thread that owns the default main context: inline when the caller owns it,
 * otherwise as a default-priority idle source that frees the data after running.
 */
#include "shell/main_loop.h"

namespace nemba::shell {

void invoke_on_main(GSourceFunc function, gpointer data, GDestroyNotify destroy) {
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main)) {
    function(data);
    if (destroy != nullptr) destroy(data);
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, function, data, destroy);
  g_source_attach(source, main);
  g_source_unref(source);
}

}  // namespace nemba::shell
