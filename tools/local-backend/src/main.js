// Runs the local backend in the foreground on 127.0.0.1:
//   node src/main.js --port N [--data DIR]
// Without --data the database lives in memory and is gone when it stops.
// It prints exactly one line, "listening on http://127.0.0.1:N", once ready.
import { createBackend } from "./app.js";
import { readSettings } from "./settings.js";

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

const argv = process.argv.slice(2);
const port = parsePort(argv);
const backend = await createBackend({ ...readSettings(), dataDir: optionValue(argv, "--data") });
let actual;
try {
  actual = await backend.listen(port);
} catch (error) {
  console.error(`[local-backend] cannot listen on 127.0.0.1:${port}: ${error.message}`);
  process.exit(1);
}
console.log(`listening on http://127.0.0.1:${actual}`);

const stop = () => backend.close().finally(() => process.exit(0));
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
