/*
 * Looks up, by name, every libecal, libedataserver and libical-glib function the task store calls,
 * from one shared library opened at first need, and keeps the outcome for the rest of the process.
 * task_store_functions builds the table once through find_all and hands every later caller that
 * same result. The result is either the full table or the lookup's reason, so a missing library is
 * reported again on each call without a new attempt.
 */
#include "reminders/task_store_functions.h"

#include "lib/shared_library.h"

namespace nemba {

namespace {
Result<TaskStoreFunctions> find_all() {
  // Static, so the library stays loaded for the process's life; the pointers copied into the table
  // point into it.
  static SharedLibrary library(NEMBA_ECAL_SONAME);
  TaskStoreFunctions f;
  // Every lookup runs before all_found judges them, each filling its own field of f; the combined
  // result fails when any one name is missing.
  auto found = all_found({
      library.find("e_source_registry_new", f.source_registry_new),
      library.find("e_source_registry_new_finish", f.source_registry_new_finish),
      library.find("e_source_registry_list_sources", f.source_registry_list_sources),
      library.find("e_source_registry_ref_default_task_list", f.source_registry_ref_default_task_list),
      library.find("e_source_get_display_name", f.source_get_display_name),
      library.find("e_cal_client_get_type", f.cal_client_get_type),
      library.find("e_cal_client_connect", f.cal_client_connect),
      library.find("e_cal_client_connect_finish", f.cal_client_connect_finish),
      library.find("e_cal_client_create_object", f.cal_client_create_object),
      library.find("e_cal_client_create_object_finish", f.cal_client_create_object_finish),
      library.find("i_cal_component_new_vtodo", f.component_new_vtodo),
      library.find("i_cal_component_set_summary", f.component_set_summary),
      library.find("i_cal_component_set_description", f.component_set_description),
      library.find("i_cal_component_set_due", f.component_set_due),
      library.find("i_cal_component_take_property", f.component_take_property),
      library.find("i_cal_property_new_priority", f.property_new_priority),
      library.find("i_cal_time_new_null_time", f.time_new_null_time),
      library.find("i_cal_time_set_date", f.time_set_date),
      library.find("i_cal_time_set_time", f.time_set_time),
  });
  // On failure the partly filled table is dropped, so no caller ever sees some pointers set and
  // others null.
  if (!found) return fail(found.error());
  return f;
}
}  // namespace

const Result<TaskStoreFunctions>& task_store_functions() {
  // A function-local static is built once, on the first call, even when threads race to it, and is
  // never rebuilt; a failed lookup therefore stays failed.
  static const Result<TaskStoreFunctions> functions = find_all();
  return functions;
}

}  // namespace nemba
