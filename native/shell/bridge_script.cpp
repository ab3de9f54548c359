/*
 * Builds the JavaScript that pages of local content run. bridge_script wraps a fixed body in an
 * immediately invoked function, first declaring the window's label and see-through flag as
 * constants that the body closes over. The body defines window.__NEMBA_IPC__ with invoke, which
 * POSTs to the shell's IPC address, and dispatch, which calls an event's listeners.
 * dispatch_script builds the one-line call that hands an event to that dispatch. Text from the
 * native side passes through js_string, so it lands as a quoted literal.
 */
#include "shell/bridge_script.h"

#include "lib/json.h"

namespace nemba::shell {

namespace {
// The early return stops a second injection from redefining the bridge. invoke sends binary
// payloads as octet-stream and everything else as JSON, with undefined becoming {}. It throws the
// response text on any status but 200, and returns an ArrayBuffer when X-Nemba-Answer says bytes.
// dispatch loops over a copy of the handlers, so a handler that unlistens does not disturb the
// loop, and one that throws does not stop the rest.
constexpr std::string_view bridge_body = R"JS(
  if (window.__NEMBA_IPC__) return;
  const endpoint = "nemba-app://localhost/__ipc/";
  const listeners = new Map();

  async function invoke(command, payload) {
    let body;
    let type;
    if (payload instanceof ArrayBuffer || payload instanceof Uint8Array) {
      body = payload;
      type = "application/octet-stream";
    } else {
      body = JSON.stringify(payload === undefined ? {} : payload);
      type = "application/json";
    }
    const response = await fetch(endpoint + encodeURIComponent(command), {
      method: "POST",
      headers: { "Content-Type": type },
      body,
    });
    if (response.status !== 200) throw await response.text();
    if (response.headers.get("X-Nemba-Answer") === "bytes") return await response.arrayBuffer();
    return JSON.parse(await response.text());
  }

  function dispatch(message) {
    const handlers = listeners.get(message.event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try {
        handler(message.payload);
      } catch (error) {
        console.error("[bridge] listener of " + message.event + " failed:", error);
      }
    }
  }

  Object.defineProperty(window, "__NEMBA_IPC__", {
    value: Object.freeze({ label, seeThrough, listeners, invoke, dispatch }),
    writable: false,
    configurable: false,
  });
)JS";

std::string js_string(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', true, Json::error_handler_t::replace);
}
}  // namespace

std::string bridge_script(std::string_view label, bool see_through) {
  // label and seeThrough come before the body so the frozen object it builds can capture them.
  std::string script = "(() => {\n  const label = " + js_string(label) + ";";
  script += std::string("\n  const seeThrough = ") + (see_through ? "true" : "false") + ";";
  script += bridge_body;
  script += "})();\n";
  return script;
}

// payload_json is spliced in unchanged, so it must already be valid JSON. The && guard makes the
// call do nothing in a page without the bridge.
std::string dispatch_script(std::string_view event, const std::string& payload_json) {
  return "window.__NEMBA_IPC__ && window.__NEMBA_IPC__.dispatch({\"event\":" + js_string(event) +
         ",\"payload\":" + payload_json + "});";
}

}  // namespace nemba::shell
