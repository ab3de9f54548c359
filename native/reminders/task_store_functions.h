#pragma once
// The functions of Evolution Data Server's libecal (and of the libraries it
// brings: libedataserver, libical-glib) that the task store calls. libecal is
// opened when the store is first visited, not when the program starts: it
// brings about twenty libraries that the start would otherwise read.
#include <libecal/libecal.h>

#include "lib/result.h"

namespace nemba {

struct TaskStoreFunctions {
  decltype(&e_source_registry_new) source_registry_new = nullptr;
  decltype(&e_source_registry_new_finish) source_registry_new_finish = nullptr;
  decltype(&e_source_registry_list_sources) source_registry_list_sources = nullptr;
  decltype(&e_source_registry_ref_default_task_list) source_registry_ref_default_task_list = nullptr;
  decltype(&e_source_get_display_name) source_get_display_name = nullptr;
  decltype(&e_cal_client_get_type) cal_client_get_type = nullptr;
  decltype(&e_cal_client_connect) cal_client_connect = nullptr;
  decltype(&e_cal_client_connect_finish) cal_client_connect_finish = nullptr;
  decltype(&e_cal_client_create_object) cal_client_create_object = nullptr;
  decltype(&e_cal_client_create_object_finish) cal_client_create_object_finish = nullptr;
  decltype(&i_cal_component_new_vtodo) component_new_vtodo = nullptr;
  decltype(&i_cal_component_set_summary) component_set_summary = nullptr;
  decltype(&i_cal_component_set_description) component_set_description = nullptr;
  decltype(&i_cal_component_set_due) component_set_due = nullptr;
  decltype(&i_cal_component_take_property) component_take_property = nullptr;
  decltype(&i_cal_property_new_priority) property_new_priority = nullptr;
  decltype(&i_cal_time_new_null_time) time_new_null_time = nullptr;
  decltype(&i_cal_time_set_date) time_set_date = nullptr;
  decltype(&i_cal_time_set_time) time_set_time = nullptr;
};

// Found once; the reason when the library or one of them is missing.
const Result<TaskStoreFunctions>& task_store_functions();

}  // namespace nemba
