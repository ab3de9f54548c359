// Password hashes (scrypt) and opaque random tokens; nothing secret is stored in clear.
import { createHash, randomBytes, randomInt, scrypt, timingSafeEqual } from "node:crypto";
import { promisify } from "node:util";

const scryptAsync = promisify(scrypt);

export async function hashPassword(password) {
  const salt = randomBytes(16);
  const key = await scryptAsync(String(password), salt, 32);
  return `scrypt$${salt.toString("base64")}$${key.toString("base64")}`;
}

export async function checkPassword(password, stored) {
  const [kind, salt, key] = String(stored ?? "").split("$");
  if (kind !== "scrypt" || !salt || !key) return false;
  const expected = Buffer.from(key, "base64");
  const actual = await scryptAsync(String(password), Buffer.from(salt, "base64"), expected.length);
  return timingSafeEqual(actual, expected);
}

export const randomToken = () => randomBytes(24).toString("base64url");
export const digest = (text) => createHash("sha256").update(String(text)).digest("hex");
export const sixDigitCode = () => String(randomInt(0, 1_000_000)).padStart(6, "0");
