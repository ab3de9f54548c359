#pragma once
// Hands work to the GTK main loop from any thread.
#include <glib.h>

namespace nemba::shell {

// Runs the function on the thread that owns the default main context: at once
// when called there, queued otherwise. Unlike g_main_context_invoke, it never
// runs the function on the calling thread while the loop is not running (before
// it starts or after it has ended); a task queued then waits for the loop, or
// never runs once the loop is gone.
void invoke_on_main(GSourceFunc function, gpointer data, GDestroyNotify destroy);

}  // namespace nemba::shell
