// The web UI's development loop: the local backend (scripts/local-backend) on
// loopback with a data folder of its own, and Vite's dev server pointed at it,
// which updates the page as files change. Ctrl-C ends both.
//   npm run dev [-- --backend-port N] [--port N]
import { spawn } from "node:child_process";
import { homedir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { createServer } from "vite";

const root = fileURLToPath(new URL("..", import.meta.url));

function numberOption(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : undefined;
}

const backendPort = numberOption("--backend-port") ?? 54321;
const dataHome = process.env.XDG_DATA_HOME || path.join(homedir(), ".local", "share");
const data = path.join(dataHome, "com.quietbrookstudio.nemba", "local-backend-dev");

// The backend's lines (among them the sign-up codes it would have mailed) go
// to this terminal; its first line says it is listening.
const backend = spawn(path.join(root, "scripts", "local-backend"), ["--port", String(backendPort), "--data", data], {
  stdio: ["ignore", "pipe", "inherit"],
});
let server;
const listening = new Promise((resolve, reject) => {
  createInterface({ input: backend.stdout }).on("line", (line) => {
    console.log(line);
    if (line.startsWith("listening on ")) resolve(line.slice("listening on ".length));
  });
  backend.on("exit", (code) => {
    reject(new Error(`the local backend ended (${code})`));
    void server?.close();
  });
});

const stop = async () => {
  await server?.close();
  backend.kill("SIGTERM");
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);

try {
  process.env.VITE_NEMBA_BACKEND_URL = await listening;
  server = await createServer({ server: { port: numberOption("--port") } });
  await server.listen();
  server.printUrls();
} catch (error) {
  console.error(`[dev] ${error.message}`);
  await stop();
  process.exitCode = 1;
}
