// Providers that a build or its backend has not set up, in Chromium against
// the local backend (which offers no sign-in provider) with a build that
// names no OAuth client: each screen says so in one sentence and opens nothing.
import assert from "node:assert/strict";
import { test } from "node:test";
import { shell } from "../lib/fake-bridge.mjs";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { openSignedIn, seeText, until } from "../lib/ui.mjs";

const EMAIL = "ivy@example.test";
const suite = oneUserSuite({ email: EMAIL, password: "right-pass" }, () => undefined, { clientIds: false });

const opened = async (page) => (await shell.calls(page)).filter((c) => c.command === "plugin:opener|open_url");
const settle = () => new Promise((r) => setTimeout(r, 500));

test("sign-in with a provider the backend does not offer is named on the screen, and no browser opens", async () => {
  const { page } = await suite.open();
  await page.goto(`${suite.appUrl}/login`);
  for (const provider of ["Google", "Apple"]) {
    await page.getByRole("button", { name: `Continue with ${provider}` }).click();
    await page
      .getByRole("alert")
      .filter({ hasText: `This build has no ${provider} sign-in set up.` })
      .waitFor();
  }
  await settle();
  assert.deepEqual(await opened(page), []);
});

test("connecting a calendar this build names no client for says so and opens nothing", async () => {
  const { page } = await openSignedIn(suite, {
    email: EMAIL,
    password: "right-pass",
    path: "/calendars",
    title: "Manage Calendars",
  });
  for (const name of ["Google Calendar", "Outlook Calendar"]) {
    await page.getByRole("button", { name: new RegExp(name) }).click();
    await seeText(page, `This build has no ${name} connection set up.`);
    assert.equal(
      await page.getByRole("button", { name: new RegExp(name) }).isDisabled(),
      false,
      `${name} waits for nothing`,
    );
  }
  await settle();
  assert.deepEqual(await opened(page), []);
});

test("connecting a task app this build names no client for says so and opens nothing", async () => {
  const { page, alerts } = await openSignedIn(suite, {
    email: EMAIL,
    password: "right-pass",
    path: "/reminders",
    title: "Task Management",
  });
  const apps = [
    ["google_tasks", "Google Tasks"],
    ["todoist", "Todoist"],
    ["ticktick", "TickTick"],
    ["linear", "Linear"],
  ];
  for (const [id, name] of apps) {
    await page.locator(`[data-app="${id}"]`).click();
    await until(() => alerts.length === apps.findIndex(([app]) => app === id) + 1, `the word on ${name}`);
  }
  await settle();
  assert.deepEqual(
    alerts,
    apps.map(([, name]) => `This build has no ${name} connection set up.`),
  );
  assert.deepEqual(await opened(page), []);
});
