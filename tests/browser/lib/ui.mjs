// Steps through the web UI shared by the suites.
export const TIMEOUT = 15_000;

export async function seeText(page, text) {
  await page.getByText(text, { exact: true }).first().waitFor({ timeout: TIMEOUT });
}

// The backend client tries a read that meets no network three times more,
// 1, 2 and 4 s apart, before a screen may say the server cannot be reached:
// those seven seconds come on top of a step's usual time.
const READ_RETRIES_MS = 7_000;

/** Waits for a screen's "cannot reach the server" state, which comes only after the reads' retries. */
export async function seeUnreachable(page) {
  await page
    .getByText("Can't reach the Nemba server. Check your internet connection and try again.", { exact: true })
    .first()
    .waitFor({ timeout: TIMEOUT + READ_RETRIES_MS });
}

export async function signInThroughUi(page, appUrl, email, password) {
  await page.goto(`${appUrl}/`);
  await signInOnPage(page, email, password);
}

/** Signs in on the sign-in page the browser shows now. */
export async function signInOnPage(page, email, password) {
  await page.getByRole("button", { name: "Continue with Email" }).click();
  await page.getByPlaceholder("Email address").fill(email);
  await page.getByPlaceholder("Password", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Sign In" }).click();
}

/** Waits for the signed-in layout: sidebar with the user's address and the top bar. */
export async function waitForLayout(page, email) {
  await page.getByRole("navigation", { name: "Main" }).waitFor({ timeout: TIMEOUT });
  await page.locator(".sidebar-email", { hasText: email }).waitFor({ timeout: TIMEOUT });
  await page.locator("header.top-bar").waitFor({ timeout: TIMEOUT });
}

export const pathname = (page) => new URL(page.url()).pathname;

export async function until(check, what, timeoutMs = TIMEOUT) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** In the page: every alert dialog of the program that appears is handed to the binding with its message. */
function watchAlertDialogs() {
  const seen = new WeakSet();
  const look = () => {
    for (const dialog of document.querySelectorAll('[role="alertdialog"]')) {
      if (seen.has(dialog)) continue;
      seen.add(dialog);
      void window.__nembaTestAlert(dialog.querySelector(".dialog-message")?.textContent ?? "");
    }
  };
  new MutationObserver(look).observe(document, { childList: true, subtree: true });
  look();
}

/**
 * The messages of the program's alert dialogs, in the order they appear in
 * the page from now on (also after a navigation); each is answered with its
 * "OK" as a user would. A script dialog of the web view is collected too,
 * marked as such, so that one that comes back fails the suites' assertions.
 */
export async function collectAlerts(page) {
  const alerts = [];
  await page.exposeBinding("__nembaTestAlert", async (_source, message) => {
    alerts.push(message);
    await page.getByRole("alertdialog").getByRole("button", { name: "OK" }).click();
  });
  page.on("dialog", (dialog) => {
    alerts.push(`script dialog: ${dialog.message()}`);
    void dialog.dismiss();
  });
  await page.addInitScript(watchAlertDialogs);
  await page.evaluate(watchAlertDialogs).catch(() => undefined);
  return alerts;
}

/**
 * Opens a browser (its fake shell answering `answers`), signs in and goes to
 * `path`, waiting for `title`. The program's alerts are answered and their
 * messages collected in `alerts`.
 */
export async function openSignedIn(suite, { email, password, path, title, answers }) {
  const browser = await suite.open(answers ? { answers } : undefined);
  const { page } = browser;
  const alerts = await collectAlerts(page);
  await signInThroughUi(page, suite.appUrl, email, password);
  await waitForLayout(page, email);
  await page.goto(`${suite.appUrl}${path}`);
  await seeText(page, title);
  return { ...browser, alerts };
}
