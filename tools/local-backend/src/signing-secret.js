// The secret that signs access tokens: NEMBA_JWT_SECRET when set, else one
// generated at random the first time a data folder is used and kept in it
// (readable by its owner only), else one per run for a backend in memory.
import { randomBytes } from "node:crypto";
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";

const FILE = "jwt-secret";
const fresh = () => randomBytes(32).toString("base64url");

export async function signingSecret({ configured, dataDir }) {
  if (configured) return configured;
  if (!dataDir) return fresh();
  const path = join(dataDir, FILE);
  const kept = (await readFile(path, "utf8").catch(() => "")).trim();
  if (kept) return kept;
  const secret = fresh();
  try {
    await writeFile(path, `${secret}\n`, { mode: 0o600, flag: "wx" });
    return secret;
  } catch (error) {
    // Another start made it first: use that one.
    if (error.code === "EEXIST") return (await readFile(path, "utf8")).trim();
    throw error;
  }
}
