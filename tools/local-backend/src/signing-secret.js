// The secret that signs access tokens: NEMBA_JWT_SECRET when set, else one
// generated at random the first time a data folder is used and kept in it
// (readable by its owner only), else one per run for a backend without one.
import { randomBytes } from "node:crypto";
import { open, readFile } from "node:fs/promises";
import { join } from "node:path";
import { syncFolder } from "./durable.js";

const FILE = "jwt-secret";
const fresh = () => randomBytes(32).toString("base64url");

const readKept = (path) =>
  readFile(path, "utf8").then(
    (text) => text.trim(),
    (error) => {
      if (error.code === "ENOENT") return "";
      throw error;
    },
  );

// Tokens signed with a secret lost at a power cut would end every session.
async function writeDurably(path, text, flag) {
  const handle = await open(path, flag, 0o600);
  try {
    await handle.writeFile(text);
    await handle.sync();
  } finally {
    await handle.close();
  }
}

export async function signingSecret({ configured, dataDir }) {
  if (configured) return configured;
  if (!dataDir) return fresh();
  const path = join(dataDir, FILE);
  const kept = await readKept(path);
  if (kept) return kept;
  const secret = fresh();
  try {
    await writeDurably(path, `${secret}\n`, "wx");
  } catch (error) {
    if (error.code !== "EEXIST") throw error;
    // Another start made it first: use that one; an empty file left by a crash is replaced.
    const other = await readKept(path);
    if (other) return other;
    await writeDurably(path, `${secret}\n`, "w");
  }
  await syncFolder(dataDir);
  return secret;
}
