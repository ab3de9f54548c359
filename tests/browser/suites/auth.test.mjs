// Sign-up, sign-in, sign-out, token refresh and sign-in by incoming URL,
// in Chromium against the local backend.
import assert from "node:assert/strict";
import { after, afterEach, before, beforeEach, test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { startSuite } from "../lib/harness.mjs";
import { pathname, seeText, signInThroughUi, until, waitForLayout } from "../lib/ui.mjs";

let suite;
before(async () => (suite = await startSuite()));
after(async () => suite?.stop());
beforeEach(async () => suite.backend.reset());
afterEach(async () => suite.closeBrowsers());

const sessionKey = (page) =>
  page.evaluate(() => {
    const key = Object.keys(localStorage).find((k) => /^sb-.*-auth-token$/.test(k));
    return key ? JSON.parse(localStorage.getItem(key)) : null;
  });

/** The backend as one that offers the sign-in providers: its authorisation address sends the browser on. */
const offerProviders = (page) =>
  page.route(`${suite.backend.url}/auth/v1/authorize?**`, (route) =>
    route.fulfill({
      status: 302,
      headers: { location: "https://accounts.example.test/signin", "access-control-allow-origin": "*" },
    }),
  );

const focusedPlaceholder = (page) => page.evaluate(() => document.activeElement?.getAttribute("placeholder") ?? null);

test("the program's own checks speak on every step, never the engine's silent form checks", async () => {
  const { page } = await suite.open();
  await page.goto(`${suite.appUrl}/login`);
  await page.getByRole("button", { name: "Continue with Email" }).click();
  const steps = [
    ["Sign Up", "ok@example.test", "12345", "Create Account", "Password must be at least 6 characters"],
    [null, "", "", "Create Account", "Please enter email and password"],
    ["Sign In", "not-an-address", "", "Sign In", "Please enter email and password"],
  ];
  for (const [link, address, password, submit, message] of steps) {
    if (link) await page.getByRole("button", { name: link, exact: true }).click();
    await page.getByPlaceholder("Email address").fill(address);
    await page.getByPlaceholder(/^Password/).fill(password);
    await page.getByRole("button", { name: submit, exact: true }).click();
    await page.getByRole("alert").filter({ hasText: message }).waitFor();
  }
  assert.deepEqual(
    (await suite.backend.requests()).filter((r) => r.path.startsWith("/functions/v1/auth-")),
    [],
    "no code was asked for",
  );
});

test("sign up with an e-mail code, sign out, sign in with the password", async () => {
  // The resend below comes within the minute in which one address gets one code.
  await suite.backend.configure({ codeIntervalSeconds: 0 });
  const { page } = await suite.open();
  const email = "new.user@example.test";
  await page.goto(`${suite.appUrl}/settings`);
  await seeText(page, "Welcome to Nemba");
  assert.equal(pathname(page), "/login");

  await page.getByRole("button", { name: "Continue with Email" }).click();
  await page.getByRole("button", { name: "Sign Up" }).click();
  await seeText(page, "Create your account");
  await until(async () => (await focusedPlaceholder(page)) === "Email address", "the address field focused on sign-up");
  await page.getByPlaceholder("Email address").fill(`  ${email} `);
  await page.getByPlaceholder("Password (min 6 characters)").fill("secret-pass");
  await page.getByRole("button", { name: "Create Account" }).click();
  // The local backend sends no mail: the screen says where its code is.
  await seeText(page, "A verification code has been sent to the terminal that runs scripts/run.");
  await seeText(page, "Enter the code");
  // The key icon stands under the "Back" line, not beside it.
  const [back, key] = await Promise.all([
    page.getByRole("button", { name: "Back" }).boundingBox(),
    page.locator(".step-icon").boundingBox(),
  ]);
  assert.ok(
    key.y >= back.y + back.height,
    `the key icon at ${key.y} lies below the Back line ending at ${back.y + back.height}`,
  );

  // A resent sign-up code carries the password again (the account does not exist yet).
  await page.getByRole("button", { name: "Didn't get the code? Resend" }).click();
  await seeText(page, "A new code has been sent to the terminal that runs scripts/run.");
  const sends = (await suite.backend.requests()).filter((r) => r.path === "/functions/v1/auth-send-otp");
  assert.equal(sends.length, 2);
  assert.deepEqual(sends[1].body, { email, type: "signup", password: "[redacted]" });

  // A wrong code: its message takes the place of the notice.
  const verify = page.getByRole("button", { name: "Verify & Sign In" });
  await page.getByPlaceholder("Enter 6-digit code").fill("000000");
  await verify.click();
  await page.getByRole("alert").filter({ hasText: "Invalid or expired code" }).waitFor();
  assert.equal(await page.getByText("A new code has been sent to the terminal that runs scripts/run.").count(), 0);
  assert.equal(await page.locator(".form-info").count(), 0);

  const { code } = await suite.backend.lastCode(email);
  await page.getByPlaceholder("Enter 6-digit code").fill("");
  await page.getByPlaceholder("Enter 6-digit code").pressSequentially(`${code.slice(0, 3)}-a${code.slice(3)}99`);
  assert.equal(
    await page.getByPlaceholder("Enter 6-digit code").inputValue(),
    code,
    "only the first six digits are kept",
  );
  assert.equal(await verify.isDisabled(), false);
  await verify.click();

  await waitForLayout(page, email);
  assert.equal(pathname(page), "/");
  for (const label of ["Home", "Shared with Me", "Ask Nemba", "Actions", "Templates", "Settings"]) {
    await page.getByRole("link", { name: label }).waitFor();
  }
  assert.deepEqual(sends[0].body, { email, password: "[redacted]", type: "signup" });

  // The permission bootstrap ran once signed in, inside the (fake) shell.
  await until(
    async () => (await page.evaluate(() => localStorage.getItem("nemba_sysaudio_login_prompted"))) === "1",
    "system-audio prompt",
  );
  const commands = (await shell.calls(page)).map((c) => c.command);
  assert.ok(commands.includes("microphone_permission_status"));
  assert.ok(commands.includes("request_system_audio_permission"));

  // The tray's "Settings" reaches the signed-in layout.
  await until(() => shell.deliver(page, "nemba:tray:settings", null), "the tray subscription");
  await until(() => pathname(page) === "/settings", "the settings route");

  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Log Out" }).click();
  await seeText(page, "Welcome to Nemba");
  assert.equal(pathname(page), "/login");
  assert.equal(await sessionKey(page), null);

  await signInThroughUi(page, suite.appUrl, email, "secret-pass");
  await waitForLayout(page, email);
  assert.equal(pathname(page), "/");
});

test("a wrong password shows the backend's message", async () => {
  await suite.backend.seed({ users: [{ email: "ada@example.test", password: "right-pass" }] });
  const { page } = await suite.open();
  await signInThroughUi(page, suite.appUrl, "ada@example.test", "wrong-pass");
  await page.getByRole("alert").filter({ hasText: "Invalid login credentials" }).waitFor();
  assert.equal(pathname(page), "/login");
});

test("an expiring access token is refreshed without the user noticing", async () => {
  await suite.backend.seed({ users: [{ email: "ada@example.test", password: "right-pass" }] });
  await suite.backend.configure({ accessTokenSeconds: 2 });
  const { page } = await suite.open();
  await signInThroughUi(page, suite.appUrl, "ada@example.test", "right-pass");
  await waitForLayout(page, "ada@example.test");
  const before = await sessionKey(page);

  await new Promise((r) => setTimeout(r, 2500)); // the stored access token is now expired
  const expired = await suite.backend.call("GET", "/rest/v1/user_settings?select=*", { token: before.access_token });
  assert.equal(expired.status, 401);

  const logStart = (await suite.backend.requests()).length;
  await page.reload();
  await waitForLayout(page, "ada@example.test");
  assert.equal(pathname(page), "/");
  assert.equal(await page.getByText("Welcome to Nemba").count(), 0);

  const after = (await suite.backend.requests()).slice(logStart);
  const refresh = after.find((r) => r.path === "/auth/v1/token" && r.query === "?grant_type=refresh_token");
  assert.equal(refresh?.status, 200, "the session was refreshed");
  assert.ok(
    after.filter((r) => r.path.startsWith("/rest/")).every((r) => r.status === 200),
    "no request met an expired token",
  );

  const now = await sessionKey(page);
  assert.notEqual(now.refresh_token, before.refresh_token, "refresh tokens rotate");
  // Within the reuse interval a spent token is a retry; past it, a copy.
  await suite.backend.configure({ refreshReuseSeconds: 0 });
  const reuse = await suite.backend.call("POST", "/auth/v1/token?grant_type=refresh_token", {
    body: { refresh_token: before.refresh_token },
  });
  assert.equal(reuse.status, 400);
  assert.equal(reuse.body.msg, "Invalid Refresh Token: Already Used");
});

test("a nemba URL with tokens signs in only while a browser sign-in is waiting", async () => {
  const [seeded] = (
    await suite.backend.seed({ users: [{ email: "ada@example.test", password: "right-pass", session: true }] })
  ).users;
  const { session } = seeded;
  const link = `nemba://auth-callback#access_token=${session.access_token}&refresh_token=${session.refresh_token}&expires_in=${session.expires_in}&token_type=bearer`;
  const browser = await suite.open();
  const { page } = browser;
  await page.goto(`${suite.appUrl}/`);
  await seeText(page, "Welcome to Nemba");
  await until(() => shell.deliver(page, "deep-link://new-url", []), "the deep-link subscription");

  // Not started from the program: ignored with a console line that names no token, and nothing shown.
  assert.equal(await shell.deliver(page, "deep-link://new-url", [link]), true);
  await until(
    () => browser.console.some((line) => line.includes("[deep-link] ignored a sign-in URL")),
    "the console line",
  );
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(pathname(page), "/login");
  assert.equal(await page.getByRole("alert").count(), 0);
  assert.ok(
    !browser.console.some((line) => line.includes(session.access_token) || line.includes(session.refresh_token)),
  );

  await offerProviders(page);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  const opened = await until(
    async () => (await shell.calls(page)).find((c) => c.command === "plugin:opener|open_url"),
    "the system browser",
  );
  const authorize = new URL(opened.payload.url);
  assert.equal(`${authorize.origin}${authorize.pathname}`, `${suite.backend.url}/auth/v1/authorize`);
  assert.equal(authorize.searchParams.get("provider"), "google");
  assert.equal(authorize.searchParams.get("prompt"), "select_account");
  assert.match(authorize.searchParams.get("redirect_to"), /\/auth\/desktop-callback$/);
  assert.equal(pathname(page), "/login", "the page itself does not navigate");

  assert.equal(await shell.deliver(page, "deep-link://new-url", [link]), true);
  await waitForLayout(page, "ada@example.test");
  assert.equal(pathname(page), "/");
});

test("a browser sign-in that comes back after five minutes is refused with a word, never the tokens", async () => {
  const [seeded] = (
    await suite.backend.seed({ users: [{ email: "ada@example.test", password: "right-pass", session: true }] })
  ).users;
  const { session } = seeded;
  const link = `nemba://auth-callback#access_token=${session.access_token}&refresh_token=${session.refresh_token}`;
  const browser = await suite.open();
  const { page } = browser;
  await page.clock.install();
  await page.goto(`${suite.appUrl}/login`);
  await seeText(page, "Welcome to Nemba");
  await until(() => shell.deliver(page, "deep-link://new-url", []), "the deep-link subscription");
  await offerProviders(page);
  await page.getByRole("button", { name: "Continue with Apple" }).click();
  await until(
    async () => (await shell.calls(page)).some((c) => c.command === "plugin:opener|open_url"),
    "the system browser",
  );

  await page.clock.fastForward("05:01");
  await shell.deliver(page, "deep-link://new-url", [link]);
  await page.getByRole("alert").filter({ hasText: "The sign-in took too long. Please try again." }).waitFor();
  assert.equal(pathname(page), "/login");
  const shown = await page.locator("body").innerText();
  assert.ok(!shown.includes(session.access_token) && !shown.includes(session.refresh_token));
  assert.ok(
    !browser.console.some((line) => line.includes(session.access_token) || line.includes(session.refresh_token)),
  );
  assert.equal(await sessionKey(page), null);
});

test("a backend that cannot be reached is named in words", async () => {
  const { page } = await suite.open();
  await page.route(`${suite.backend.url}/**`, (route) => route.abort("connectionrefused"));
  await signInThroughUi(page, suite.appUrl, "ada@example.test", "right-pass");
  const unreachable = "Can't reach the Nemba server. Check your internet connection and try again.";
  await page.getByRole("alert").filter({ hasText: unreachable }).waitFor();

  await page.getByRole("button", { name: "Sign Up" }).click();
  await page.getByPlaceholder("Email address").fill("new.user@example.test");
  await page.getByPlaceholder("Password (min 6 characters)").fill("secret-pass");
  await page.getByRole("button", { name: "Create Account" }).click();
  await page.getByRole("alert").filter({ hasText: unreachable }).waitFor();
  assert.equal(await page.getByText(/Failed to fetch|Load failed/).count(), 0);
});

test("a provider error from an incoming URL is shown as text", async () => {
  const { page } = await suite.open();
  await page.goto(`${suite.appUrl}/login`);
  await seeText(page, "Welcome to Nemba");
  await until(() => shell.deliver(page, "deep-link://new-url", []), "the deep-link subscription");
  await shell.deliver(page, "deep-link://new-url", [
    "nemba://auth-callback#error=access_denied&error_description=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E",
  ]);
  await page.getByRole("alert").filter({ hasText: "<img src=x onerror=alert(1)>" }).waitFor();
  assert.equal(await page.locator(".login-card img").count(), 1, "only the logo is an image");
});

test("below 640 pixels the sidebar is a drawer behind the menu button", async () => {
  await suite.backend.seed({ users: [{ email: "ada@example.test", password: "right-pass" }] });
  const { page } = await suite.open({ viewport: { width: 639, height: 700 } });
  await signInThroughUi(page, suite.appUrl, "ada@example.test", "right-pass");
  const menu = page.getByRole("button", { name: "Open menu" });
  await menu.waitFor();
  const drawer = page.locator(".drawer-layer");
  assert.equal(await drawer.evaluate((el) => el.classList.contains("open")), false);
  const isOpen = () => drawer.evaluate((el) => el.classList.contains("open"));
  const focused = () => page.evaluate(() => document.activeElement?.closest(".drawer-panel, .top-bar")?.className);
  await menu.click();
  assert.equal(await isOpen(), true);
  await until(async () => (await focused()) === "drawer-panel", "focus in the open drawer");
  await page.keyboard.press("Escape");
  await until(async () => !(await isOpen()), "Escape to close the drawer");
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Open menu");
  await menu.click();
  await page.getByRole("link", { name: "Templates" }).click();
  await until(
    async () => pathname(page) === "/templates" && !(await drawer.evaluate((el) => el.classList.contains("open"))),
    "the drawer to close on navigation",
  );

  await menu.click();
  await page.setViewportSize({ width: 640, height: 700 });
  await until(async () => (await page.locator(".drawer-layer").count()) === 0, "the inline sidebar");
  assert.equal(await page.getByRole("button", { name: "Open menu" }).count(), 0);
  await page.locator(".sidebar-email", { hasText: "ada@example.test" }).waitFor();
});

/** A browser on the sign-up step with an address and a password typed in: its page. */
async function filledSignUp() {
  const { page } = await suite.open();
  await page.goto(`${suite.appUrl}/login`);
  await page.getByRole("button", { name: "Continue with Email" }).click();
  await page.getByRole("button", { name: "Sign Up" }).click();
  await page.getByPlaceholder("Email address").fill("new.user@example.test");
  await page.getByPlaceholder("Password (min 6 characters)").fill("secret-pass");
  return page;
}

test('a failing code function shows its error text, or "Request failed"', async () => {
  const page = await filledSignUp();

  await suite.backend.fail({
    method: "POST",
    path: "/functions/v1/auth-send-otp",
    status: 429,
    body: { error: "Too many requests, try again later" },
  });
  await page.getByRole("button", { name: "Create Account" }).click();
  await page.getByRole("alert").filter({ hasText: "Too many requests, try again later" }).waitFor();

  await suite.backend.fail({ method: "POST", path: "/functions/v1/auth-send-otp", status: 500, body: {} });
  await page.getByRole("button", { name: "Create Account" }).click();
  await page
    .getByRole("alert")
    .filter({ hasText: /^Request failed$/ })
    .waitFor();
  await seeText(page, "Create your account");
});

test("a second code asked for within the minute is refused with the service's message", async () => {
  const page = await filledSignUp();
  await page.getByRole("button", { name: "Create Account" }).click();
  await seeText(page, "Enter the code");
  await page.getByRole("button", { name: "Didn't get the code? Resend" }).click();
  await page
    .getByRole("alert")
    .filter({ hasText: /^For security purposes, you can only request this after \d+ seconds\.$/ })
    .waitFor();
  // The first code still signs the user up.
  const { code } = await suite.backend.lastCode("new.user@example.test");
  await page.getByPlaceholder("Enter 6-digit code").fill(code);
  await page.getByRole("button", { name: "Verify & Sign In" }).click();
  await waitForLayout(page, "new.user@example.test");
});

test("password reset with an e-mail code, then sign-in with the new password", async () => {
  await suite.backend.seed({ users: [{ email: "ada@example.test", password: "old-pass" }] });
  await suite.backend.configure({ codeIntervalSeconds: 0 });
  const { page } = await suite.open();
  await page.goto(`${suite.appUrl}/login`);
  await page.getByRole("button", { name: "Continue with Email" }).click();
  await until(async () => (await focusedPlaceholder(page)) === "Email address", "the address field focused on sign-in");
  await page.getByPlaceholder("Password", { exact: true }).fill("typed-before");
  await page.getByRole("button", { name: "Forgot password?" }).click();
  await seeText(page, "Reset password");
  await until(
    async () => (await focusedPlaceholder(page)) === "Email address",
    "the address field focused on the reset step",
  );
  await page.getByPlaceholder("Email address").fill("ada@example.test");
  await page.getByRole("button", { name: "Send Reset Code" }).click();
  await seeText(page, "If an account exists, a reset code has been sent.");
  await seeText(page, "Enter reset code");
  await until(async () => (await focusedPlaceholder(page)) === "Enter 6-digit code", "the code field focused");

  // A resent reset code carries no password.
  await page.getByRole("button", { name: "Didn't get the code? Resend" }).click();
  await seeText(page, "A new code has been sent to the terminal that runs scripts/run.");
  const sends = (await suite.backend.requests()).filter((r) => r.path === "/functions/v1/auth-send-otp");
  assert.deepEqual(
    sends.map((r) => r.body),
    [
      { email: "ada@example.test", type: "reset_password" },
      { email: "ada@example.test", type: "reset_password" },
    ],
  );

  const { code } = await suite.backend.lastCode("ada@example.test");
  await page.getByPlaceholder("Enter 6-digit code").fill(code);
  await page.getByPlaceholder("New password (min 6 characters)").fill("new-pass-1");
  await page.getByRole("button", { name: "Reset Password" }).click();
  await seeText(page, "Password reset successfully!");
  await seeText(page, "Password reset. You can now sign in.");
  await seeText(page, "Welcome back");
  assert.equal(
    await page.getByPlaceholder("Password", { exact: true }).inputValue(),
    "",
    "the password fields are cleared",
  );
  assert.equal(await page.getByPlaceholder("Email address").inputValue(), "ada@example.test");

  await page.getByPlaceholder("Password", { exact: true }).fill("new-pass-1");
  await page.getByRole("button", { name: "Sign In" }).click();
  await waitForLayout(page, "ada@example.test");
});

test("in a plain browser a provider sign-in that cannot open the system browser reports nothing", async () => {
  const browser = await suite.open({ shell: false });
  const { page } = browser;
  await page.goto(`${suite.appUrl}/login`);
  await offerProviders(page);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await page.getByRole("alert").count(), 0);
  assert.equal(pathname(page), "/login");
  assert.deepEqual(
    browser.console.filter((line) => line.startsWith("pageerror")),
    [],
  );
});
