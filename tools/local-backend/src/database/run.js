// Runs a program to its end; a failure says which program and its last
// line of output, not a page of it.
import { execFile } from "node:child_process";

export function run(command, args, options = {}) {
  return new Promise((resolve, reject) => {
    execFile(command, args, { maxBuffer: 256 * 1024 * 1024, ...options }, (error, stdout, stderr) => {
      if (!error) return resolve({ stdout, stderr });
      const last = `${stderr}`.trim().split("\n").filter(Boolean).at(-1) ?? error.message;
      reject(new Error(`${command.split("/").at(-1)} failed: ${last}`));
    });
  });
}
