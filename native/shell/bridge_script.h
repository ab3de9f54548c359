#pragma once
#include <string>
#include <string_view>

namespace nemba::shell {

// The bootstrap script injected at document start into top frames of local
// content: it defines window.__NEMBA_IPC__ for the window with this label,
// and says whether the window's transparent parts show what lies below it.
std::string bridge_script(std::string_view label, bool see_through);

// The call that delivers one event to a page.
std::string dispatch_script(std::string_view event, const std::string& payload_json);

}  // namespace nemba::shell
