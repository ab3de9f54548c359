#include "reminders/task_store.h"

#include <libecal/libecal.h>

#include <algorithm>
#include <condition_variable>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "lib/gobject_ref.h"
#include "lib/thread_name.h"
#include "reminders/task_store_functions.h"

namespace nemba {

namespace {
struct StoreVisit;
}

// The store's thread and its main context. Everything but the context and the
// thread handle is touched only on the thread itself.
struct TaskStore::Loop {
  GMainContext* context = g_main_context_new();
  GMainLoop* main_loop = g_main_loop_new(context, FALSE);
  GObjectRef<ESourceRegistry> registry;  // kept once made: the process's one registry
  std::set<StoreVisit*> visits;          // under way
  bool closing = false;
  std::thread thread;

  ~Loop() {
    g_main_loop_unref(main_loop);
    g_main_context_unref(context);
  }
};

namespace {

// What a waiting caller and the store's thread share. The caller trips the
// cancellable when it stops waiting.
struct Outcome {
  std::mutex mutex;
  std::condition_variable settled;
  std::optional<Result<std::string>> result;
  GObjectRef<GCancellable> cancellable{g_cancellable_new()};
};

// One visit to the store: registry, default task list, client, and the new
// item if there is one, chained through the steps' callbacks on the store's
// thread. It deletes itself once it has answered.
struct StoreVisit {
  TaskStore::Loop* loop = nullptr;
  std::shared_ptr<Outcome> outcome;
  std::optional<TodoItem> item;
  guint32 connect_wait_seconds = 0;
  GObjectRef<EClient> client;
  GObjectRef<ICalComponent> component;
  std::string list_name;

  GCancellable* cancellable() const { return outcome->cancellable.get(); }

  void finish(Result<std::string> result) {
    {
      std::lock_guard lock(outcome->mutex);
      outcome->result = std::move(result);
    }
    outcome->settled.notify_all();
    loop->visits.erase(this);
    delete this;
  }
  void finish_with(GError* error) {
    GErrorOwner owned(error);
    finish(fail(error != nullptr ? error->message : "unknown error"));
  }
  // True when the store is shutting down; the visit has then answered.
  bool ended_by_closing() {
    if (!loop->closing) return false;
    finish(fail("the program is closing"));
    return true;
  }
};

// Found before the store's thread starts (TaskStore::visit).
const TaskStoreFunctions& eds() { return task_store_functions().value(); }

ECalClient* as_cal_client(GObject* client) {
  return G_TYPE_CHECK_INSTANCE_CAST(client, eds().cal_client_get_type(), ECalClient);
}

GObjectRef<ICalComponent> todo_component(const TodoItem& item) {
  const TaskStoreFunctions& f = eds();
  GObjectRef<ICalComponent> component(f.component_new_vtodo());
  f.component_set_summary(component.get(), item.summary.c_str());
  if (item.description) f.component_set_description(component.get(), item.description->c_str());
  if (item.priority) f.component_take_property(component.get(), f.property_new_priority(*item.priority));
  if (item.due) {
    // A time without a zone is written without TZID: the same wall-clock time wherever it is read.
    GObjectRef<ICalTime> due(f.time_new_null_time());
    f.time_set_date(due.get(), item.due->year, item.due->month, item.due->day);
    f.time_set_time(due.get(), item.due->hour, item.due->minute, 0);
    f.component_set_due(component.get(), due.get());
  }
  return component;
}

void on_created(GObject* client, GAsyncResult* result, gpointer data) {
  auto* visit = static_cast<StoreVisit*>(data);
  GError* error = nullptr;
  bool created = eds().cal_client_create_object_finish(as_cal_client(client), result, nullptr, &error);
  if (!created) {
    visit->finish_with(error);
    return;
  }
  visit->finish(visit->list_name);
}

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* visit = static_cast<StoreVisit*>(data);
  GError* error = nullptr;
  visit->client.reset(eds().cal_client_connect_finish(result, &error));
  if (!visit->client) {
    visit->finish_with(error);
    return;
  }
  if (visit->ended_by_closing()) return;
  if (!visit->item) {
    visit->finish(visit->list_name);
    return;
  }
  visit->component = todo_component(*visit->item);
  eds().cal_client_create_object(as_cal_client(G_OBJECT(visit->client.get())), visit->component.get(),
                                 E_CAL_OPERATION_FLAG_NONE, visit->cancellable(), on_created, visit);
}

void connect_default_task_list(StoreVisit* visit) {
  ESourceRegistry* registry = visit->loop->registry.get();
  // Without the store's registry service on the bus the registry holds no list.
  GList* lists = eds().source_registry_list_sources(registry, E_SOURCE_EXTENSION_TASK_LIST);
  bool none = lists == nullptr;
  g_list_free_full(lists, g_object_unref);
  if (none) {
    visit->finish(fail("the desktop's task store has no task list (is Evolution Data Server running?)"));
    return;
  }
  GObjectRef<ESource> source(eds().source_registry_ref_default_task_list(registry));
  if (!source) {
    visit->finish(fail("the desktop's task store has no default task list"));
    return;
  }
  const char* name = eds().source_get_display_name(source.get());
  visit->list_name = name != nullptr ? name : "";
  eds().cal_client_connect(source.get(), E_CAL_CLIENT_SOURCE_TYPE_TASKS, visit->connect_wait_seconds,
                           visit->cancellable(), on_connected, visit);
}

void on_registry(GObject*, GAsyncResult* result, gpointer data) {
  auto* visit = static_cast<StoreVisit*>(data);
  GError* error = nullptr;
  GObjectRef<ESourceRegistry> registry(eds().source_registry_new_finish(result, &error));
  if (!registry) {
    visit->finish_with(error);
    return;
  }
  if (visit->ended_by_closing()) return;
  if (!visit->loop->registry) visit->loop->registry = std::move(registry);
  connect_default_task_list(visit);
}

gboolean start_visit(gpointer data) {
  auto* visit = static_cast<StoreVisit*>(data);
  visit->loop->visits.insert(visit);
  if (visit->ended_by_closing()) return G_SOURCE_REMOVE;
  if (visit->loop->registry) {
    connect_default_task_list(visit);
  } else {
    eds().source_registry_new(visit->cancellable(), on_registry, visit);
  }
  return G_SOURCE_REMOVE;
}

gboolean close_loop(gpointer data) {
  auto* loop = static_cast<TaskStore::Loop*>(data);
  g_main_loop_quit(loop->main_loop);
  return G_SOURCE_REMOVE;
}

void run_loop(TaskStore::Loop* loop) {
  name_this_thread("nemba-reminders");
  g_main_context_push_thread_default(loop->context);
  g_main_loop_run(loop->main_loop);
  // Visits still under way answer as their next step arrives; letting go of
  // the registry turns the context once more, which delivers what is pending.
  loop->closing = true;
  // A cancelled step may answer at once and leave the set: cancel from a copy.
  const std::vector<StoreVisit*> under_way(loop->visits.begin(), loop->visits.end());
  for (StoreVisit* visit : under_way) g_cancellable_cancel(visit->cancellable());
  loop->registry.reset();
  while (g_main_context_pending(loop->context)) g_main_context_iteration(loop->context, FALSE);
  g_main_context_pop_thread_default(loop->context);
}

}  // namespace

TaskStore::TaskStore() = default;

TaskStore::~TaskStore() {
  if (!loop_) return;
  g_main_context_invoke(loop_->context, close_loop, loop_.get());
  loop_->thread.join();
}

Result<std::string> TaskStore::open_default_task_list(std::chrono::milliseconds limit) {
  return visit(std::nullopt, limit);
}

Result<std::string> TaskStore::add_to_default_task_list(const TodoItem& item,
                                                        std::chrono::milliseconds limit) {
  return visit(item, limit);
}

Result<std::string> TaskStore::visit(std::optional<TodoItem> item, std::chrono::milliseconds limit) {
  if (const auto& functions = task_store_functions(); !functions) {
    return fail(fmt::format("the desktop's task store cannot be reached: {}", functions.error()));
  }
  {
    std::lock_guard lock(start_mutex_);
    if (!loop_) {
      auto loop = std::make_unique<Loop>();
      try {
        loop->thread = std::thread(run_loop, loop.get());
      } catch (const std::system_error& e) {
        return fail(fmt::format("cannot start the task store's thread: {}", e.what()));
      }
      loop_ = std::move(loop);
    }
  }
  auto outcome = std::make_shared<Outcome>();
  // A remote list that cannot connect in half the time is opened offline; the
  // store sends the new item once it is back.
  auto limit_seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  auto* visit = new StoreVisit{loop_.get(),
                               outcome,
                               std::move(item),
                               static_cast<guint32>(std::max<std::int64_t>(1, limit_seconds / 2)),
                               nullptr,
                               nullptr,
                               {}};
  g_main_context_invoke(loop_->context, start_visit, visit);

  std::unique_lock lock(outcome->mutex);
  if (outcome->settled.wait_for(lock, limit, [&] { return outcome->result.has_value(); })) {
    return std::move(*outcome->result);
  }
  lock.unlock();
  g_cancellable_cancel(outcome->cancellable.get());
  double seconds = std::chrono::duration<double>(limit).count();
  return fail(fmt::format("the desktop's task store did not answer within {:g} seconds", seconds));
}

}  // namespace nemba
