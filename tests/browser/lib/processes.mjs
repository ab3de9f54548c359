// Child processes of a test: started with an argument vector, stopped by PID.
import { spawn } from "node:child_process";

/** Starts a program and resolves once a line of its output matches `ready`. */
export function startUntilLine(command, args, { ready, env, cwd, timeoutMs = 30_000 }) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { cwd, env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    let done = false;
    const timer = setTimeout(
      () => finish(new Error(`${command} did not become ready in ${timeoutMs} ms:\n${output}`)),
      timeoutMs,
    );
    function finish(error, line) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (error) {
        stopProcess(child);
        reject(error);
      } else resolve({ child, line });
    }
    const onData = (chunk) => {
      output += chunk;
      for (const line of output.split("\n")) {
        const match = ready.exec(line);
        if (match) return finish(null, match);
      }
    };
    child.stdout.setEncoding("utf8").on("data", onData);
    child.stderr.setEncoding("utf8").on("data", (chunk) => {
      output += chunk;
      process.stderr.write(chunk);
    });
    child.once("error", (error) => finish(error));
    child.once("exit", (code) => finish(new Error(`${command} exited with ${code} before it was ready:\n${output}`)));
  });
}

export function runToEnd(command, args, { env, cwd }) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { cwd, env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (c) => (output += c));
    child.stderr.on("data", (c) => (output += c));
    child.once("error", reject);
    child.once("exit", (code) =>
      code === 0 ? resolve(output) : reject(new Error(`${command} ${args.join(" ")} failed (${code}):\n${output}`)),
    );
  });
}

export function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => process.kill(child.pid, "SIGKILL"), 5000);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    process.kill(child.pid, "SIGTERM");
  });
}
