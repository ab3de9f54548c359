// Runs the local backend in the foreground on 127.0.0.1:
//   node src/main.js --port N [--data DIR] [--test-control] [--web-app DIR] [--announce-held]
// Without --data the database and stored objects live in a temporary folder
// that is removed when it stops. --test-control adds the /__test/ surface
// for the test suites; without it, each sign-up or reset code that would be
// mailed is printed as one line ("[local-backend] sign-up code for ...").
// --web-app DIR serves the web UI's build in DIR as the web application's
// pages (a copied share link opens there in a browser).
// Once ready it prints "listening on http://127.0.0.1:N". It holds its port
// from the start (requests made before it is ready wait); --announce-held
// first prints "holding http://127.0.0.1:N" once it does.
// A data folder that another backend holds is refused with one line naming
// the folder and the address the other serves, and exit status 3. A port
// that another account listens on is refused before anything is started, so
// that nothing meant for this account reaches it.
import { holdPort } from "./port-hold.js";
import { otherAccountOn } from "./port-owner.js";
import { readSettings } from "./settings.js";

// The exit status of a start refused because another backend holds the data folder.
const IN_USE_EXIT = 3;

function parsePort(argv) {
  const i = argv.indexOf("--port");
  const text = i >= 0 ? argv[i + 1] : argv.find((a) => a.startsWith("--port="))?.slice(7);
  const port = Number.parseInt(text ?? "54321", 10);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`[local-backend] invalid port: ${text}`);
    process.exit(2);
  }
  return port;
}

function optionValue(argv, name) {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : argv.find((a) => a.startsWith(`${name}=`))?.slice(name.length + 1);
}

/** Why another account holds `port`, in words, else null. */
function strangerOn(port) {
  const other = otherAccountOn(port);
  return other && `127.0.0.1:${port} is held by the account ${other}`;
}

const argv = process.argv.slice(2);
const port = parsePort(argv);
const stranger = port ? strangerOn(port) : null;
if (stranger) {
  console.error(`[local-backend] cannot listen on 127.0.0.1:${port}: ${stranger}; nothing was started`);
  process.exit(1);
}
// The port is held from here on (unless it is busy: then the data folder's
// lock says whether our own backend has it), so that the program can start
// beside the backend with no other account able to take the port meanwhile.
const held = await holdPort(port).catch(() => null);
if (held && argv.includes("--announce-held")) console.log(`holding http://127.0.0.1:${held.port}`);
const { createBackend } = await import("./app.js");
let backend;
try {
  backend = await createBackend({
    ...readSettings(),
    dataDir: optionValue(argv, "--data"),
    testControl: argv.includes("--test-control"),
    webAppDir: optionValue(argv, "--web-app"),
  });
} catch (error) {
  console.error(`[local-backend] ${error.line ?? `cannot start: ${error.message}`}`);
  await held?.close();
  process.exit(error.inUseBy === undefined ? 1 : IN_USE_EXIT);
}
let actual;
try {
  actual = held ? backend.serveHeld(held) : await backend.listen(port);
} catch (error) {
  console.error(`[local-backend] cannot listen on 127.0.0.1:${port}: ${strangerOn(port) ?? error.message}`);
  await backend.close().catch(() => {});
  process.exit(1);
}
console.log(`listening on http://127.0.0.1:${actual}`);

const stop = () => backend.close().finally(() => process.exit(0));
backend.watchFolder((line) => {
  console.error(`[local-backend] ${line}`);
  backend.close().finally(() => process.exit(1));
});
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
