// "auth-send-otp" and "auth-verify-otp": sign-up and password reset by a
// 6-digit e-mail code. Called with the public key only.
import { normalEmail } from "../addresses.js";
import { HttpError, json } from "../http.js";
import { hashPassword } from "../passwords.js";
import { refused } from "./values.js";

const tooMany = ({ message, retryAfter }) =>
  new HttpError(429, { error: message }, { "Retry-After": String(retryAfter) });
const MIN_PASSWORD = 6;

export function authOtpFunctions({ db, codes, sessions }) {
  async function findUser(email) {
    const { rows } = await db.query("select * from auth.users where lower(email) = $1", [email]);
    return rows[0] ?? null;
  }

  async function sendOtp({ body }) {
    const email = normalEmail(body.email);
    if (!/^[^\s@]+@[^\s@]+$/.test(email)) throw refused(400, "A valid email is required");
    if (body.type !== "signup" && body.type !== "reset_password") throw refused(400, "Invalid type");
    if (body.type === "signup" && String(body.password ?? "").length < MIN_PASSWORD)
      throw refused(400, "Password must be at least 6 characters");
    // Counted before the account is looked up: a refusal says nothing about whether it exists.
    const limited = codes.admit(email);
    if (limited) throw tooMany(limited);
    if (body.type === "signup") {
      if (await findUser(email)) throw refused(400, "An account with this email already exists");
      codes.issue(email, "signup", { passwordHash: await hashPassword(body.password) });
    } else if (await findUser(email)) codes.issue(email, "reset_password");
    return json(200, { success: true });
  }

  async function verifyOtp({ body }) {
    const email = normalEmail(body.email);
    const code = String(body.code ?? "").trim();
    if (body.type !== "signup" && body.type !== "reset_password") throw refused(400, "Invalid type");
    if (body.type === "reset_password" && String(body.new_password ?? "").length < MIN_PASSWORD) {
      throw refused(400, "Password must be at least 6 characters");
    }
    const locked = codes.lockOut(email);
    if (locked) throw tooMany(locked);
    const entry = codes.take(email, body.type, code);
    if (!entry) throw refused(400, "Invalid or expired code");
    if (body.type === "signup") {
      if (await findUser(email)) throw refused(400, "An account with this email already exists");
      const { rows } = await db.query(
        "insert into auth.users (email, encrypted_password, email_confirmed_at) values ($1, $2, now()) on conflict (email) do nothing returning id",
        [email, entry.passwordHash],
      );
      if (!rows.length) throw refused(400, "An account with this email already exists");
      return json(200, { success: true });
    }
    const user = await findUser(email);
    if (!user) throw refused(400, "Invalid or expired code");
    await db.query("update auth.users set encrypted_password = $1, updated_at = now() where id = $2", [
      await hashPassword(body.new_password),
      user.id,
    ]);
    await sessions.endAllFor(user.id);
    return json(200, { success: true });
  }

  return { "auth-send-otp": { handler: sendOtp }, "auth-verify-otp": { handler: verifyOtp } };
}
