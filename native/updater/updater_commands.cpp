#include "updater/updater_commands.h"

#include "lib/event_names.h"
#include "updater/updater.h"

namespace nemba {
namespace {

using updater::Updater;

updater::ProgressSink progress_events(AppHandle& app) {
  return [&app](const Json& event) { app.emit(events::updater_download_progress, event); };
}

}  // namespace

std::vector<CommandRow> updater_commands(const std::shared_ptr<Updater>& updater) {
  // Each but the first may wait on the network or the disk: the blocking pool.
  return {
      // Asked when the page starts, so that a build without an update channel
      // says so at once and offers no check.
      {"plugin:updater|configured", Placement::main,
       [updater](const CommandArgs&, CommandContext&) -> CommandAnswer {
         return json_answer(!updater->not_configured());
       }},
      {"plugin:updater|check", Placement::async_pool,
       [updater](const CommandArgs&, CommandContext&) -> CommandAnswer {
         return answer_of(updater->check(), [](const std::optional<updater::UpdateInfo>& found) {
           return found ? found->to_json() : Json(nullptr);
         });
       }},
      {"plugin:updater|download", Placement::async_pool,
       [updater](const CommandArgs& args, CommandContext& context) -> CommandAnswer {
         auto rid = args.u64("rid");
         if (!rid) return fail(rid.error());
         return answer_of(updater->download(rid.value(), progress_events(context.app)));
       }},
      {"plugin:updater|install", Placement::async_pool,
       [updater](const CommandArgs& args, CommandContext&) -> CommandAnswer {
         auto rid = args.u64("rid");
         if (!rid) return fail(rid.error());
         return answer_of(updater->install(rid.value()));
       }},
      {"plugin:updater|download_and_install", Placement::async_pool,
       [updater](const CommandArgs& args, CommandContext& context) -> CommandAnswer {
         auto rid = args.u64("rid");
         if (!rid) return fail(rid.error());
         return answer_of(updater->download_and_install(rid.value(), progress_events(context.app)));
       }},
  };
}

}  // namespace nemba
