// Keeps a data folder's database server running: one that stops on its own
// is started again, a few times; one that keeps stopping, or cannot be
// started again, is given up on with one line, for whoever runs the backend
// to act on.
const RESTARTS = 3;
const WINDOW_MS = 60_000;
// Tries of each start, a moment apart: the processes of a killed server take that long to go.
const START_TRIES = 5;
const START_PAUSE_MS = 500;
// A server that cannot start for want of room is tried again this often until there is room.
const ROOM_PAUSE_MS = 2_000;

/**
 * Watches `server` (from startServer) and starts a new one with `start()`
 * when it stops without being asked; `onGiveUp(line)` once more than
 * RESTARTS stops fall within a minute or a start fails every try. While a
 * start waits for room on the disk, `state.waitingForRoom` is true.
 * Returns { stop() }, which stops the server of the moment.
 */
export function superviseServer(first, start, onGiveUp, state = { waitingForRoom: false }) {
  let current = first;
  let stopping = false;
  let restarting = null;
  const stops = [];

  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  /** Starts a server; a disk without room is waited out (the requests meanwhile are told the disk is full). */
  async function startAgain() {
    let failure;
    for (let attempt = 0; attempt < START_TRIES && !stopping; ) {
      try {
        const server = await start();
        state.waitingForRoom = false;
        return server;
      } catch (error) {
        failure = error;
      }
      if (failure.noRoom) {
        if (!state.waitingForRoom)
          console.error(`[local-backend] the database server cannot start: ${failure.message}; waiting for room`);
        state.waitingForRoom = true;
        await pause(ROOM_PAUSE_MS);
      } else {
        state.waitingForRoom = false;
        if (++attempt < START_TRIES) await pause(START_PAUSE_MS);
      }
    }
    if (!stopping) onGiveUp(`the database server stopped and could not be started again: ${failure?.message}`);
    return null;
  }

  function watch(server) {
    server.onExit(async ({ code, signal, log }) => {
      if (stopping || server.stopping) return;
      const now = Date.now();
      stops.push(now);
      while (stops[0] < now - WINDOW_MS) stops.shift();
      // A signal's end leaves no last word of its own in the log.
      const how = signal ?? `status ${code}: ${log.at(-1) ?? "no message"}`;
      if (stops.length > RESTARTS) {
        onGiveUp(`the database server stopped ${stops.length} times within a minute (last ${how}); giving up`);
        return;
      }
      console.error(`[local-backend] the database server stopped (${how}); starting it again`);
      restarting = startAgain();
      const next = await restarting;
      restarting = null;
      if (!next) return;
      current = next;
      if (stopping) return;
      console.error("[local-backend] the database server is running again");
      watch(next);
    });
  }
  watch(first);

  return {
    async stop() {
      stopping = true;
      // A start under way ends first, so that its server is the one stopped.
      await restarting;
      await current.stop();
    },
  };
}
