// Steps through the web UI shared by the suites.
export const TIMEOUT = 15_000;

export async function seeText(page, text) {
  await page.getByText(text, { exact: true }).first().waitFor({ timeout: TIMEOUT });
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

/**
 * Opens a browser, signs in and goes to `path`, waiting for `title`. The
 * page's alert boxes are accepted and their messages collected in `alerts`.
 */
export async function openSignedIn(suite, { email, password, path, title }) {
  const browser = await suite.open();
  const { page } = browser;
  const alerts = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await signInThroughUi(page, suite.appUrl, email, password);
  await waitForLayout(page, email);
  await page.goto(`${suite.appUrl}${path}`);
  await seeText(page, title);
  return { ...browser, alerts };
}
