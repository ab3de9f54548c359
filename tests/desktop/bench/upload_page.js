// Loaded into the program's pages by the upload benchmark (NEMBA_SHELL_TEST_SCRIPT).
// It changes nothing the program does: it notes when the page's own requests
// start and end, when "Upload now" and "Stop" are pressed, and when a note's
// row first shows in the feed, all on the page's clock (performance.now()).
(() => {
  if (window.__uploadBench) return;
  const events = [];
  const notesShown = {};
  window.__uploadBench = { events, notesShown };
  const now = () => performance.now();

  const kindOf = (url, method) => {
    if (url.includes("/__ipc/read_recording_file_chunk")) return "read";
    if (url.includes("/__ipc/stop_recording")) return "stop";
    if (url.includes("/__ipc/compress_recording_file_opus")) return "compress";
    if (url.includes("/storage/v1/upload/resumable")) return method === "POST" ? "create" : method === "PATCH" ? "patch" : "head";
    if (url.includes("/functions/v1/create-note-from-upload")) return "note";
    return null;
  };
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = typeof input === "string" ? input : input.url;
    const kind = kindOf(url, (init && init.method) || "GET");
    if (kind === null) return original(input, init);
    const start = now();
    const response = await original(input, init);
    const answered = now();
    if (kind !== "read") {
      events.push({ kind, start, end: answered, status: response.status });
      return response;
    }
    // A chunk's bytes reach the page after its answer began: timed apart.
    const body = response.arrayBuffer.bind(response);
    response.arrayBuffer = async () => {
      const bytes = await body();
      events.push({ kind, start, answered, end: now(), bytes: bytes.byteLength });
      return bytes;
    };
    return response;
  };

  document.addEventListener("click", (event) => {
    const button = event.target instanceof Element ? event.target.closest("button") : null;
    if (!button) return;
    const label = (button.getAttribute("aria-label") || button.textContent || "").trim();
    if (label === "Upload now" || label === "Stop") events.push({ kind: label, start: now() });
  }, true);

  const seeRows = () => {
    for (const row of document.querySelectorAll("li[data-note-id]")) {
      const id = row.dataset.noteId;
      if (id in notesShown) continue;
      notesShown[id] = null;
      // Stamped at the next frame, when the row is drawn.
      requestAnimationFrame(() => (notesShown[id] = now()));
    }
  };
  new MutationObserver(seeRows).observe(document.documentElement, { subtree: true, childList: true });
})();
