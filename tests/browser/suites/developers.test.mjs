// API keys and the webhook endpoint in Chromium against the local backend.
import assert from "node:assert/strict";
import { test } from "node:test";
import { oneUserSuite } from "../lib/one-user-suite.mjs";
import { openSignedIn, seeText, until } from "../lib/ui.mjs";

let user;
const EMAIL = "linus@example.test";
const LIMIT = "You've reached the maximum of 25 active API keys. Revoke one to create another.";
const suite = oneUserSuite(
  { email: EMAIL, password: "right-pass", session: true },
  (seededUser) => (user = seededUser),
);

const openScreen = (path, title) => openSignedIn(suite, { email: EMAIL, password: "right-pass", path, title });

const keyRows = (page) => page.getByRole("list", { name: "API keys" }).locator("li");
const keys = () => suite.backend.table("api_keys");

async function createKey(page, name) {
  await page.getByRole("button", { name: "New key" }).click();
  const dialog = page.getByRole("dialog", { name: "Create API Key" });
  await dialog.getByPlaceholder("e.g. Production CLI, Claude Desktop").fill(name);
  await dialog.getByRole("button", { name: "Create key" }).click();
  return dialog;
}

test("a new API key is shown in full once and never again; a revoked key stays revoked", async () => {
  const { page, console: lines } = await openScreen("/settings/developers", "Developers");
  await seeText(page, "No API keys yet");

  const dialog = await createKey(page, "  Production CLI  ");
  const shown = page.getByRole("dialog", { name: "Your new API key" });
  await shown.getByText("Save this key now").waitFor();
  const fullKey = await shown.getByLabel("API key").inputValue();
  assert.match(fullKey, /^nemba_sk_live_[0-9a-f]{64}$/);
  assert.equal(await dialog.count(), 0, "the naming dialog closed");
  const [stored] = await keys();
  assert.equal(stored.name, "Production CLI");
  assert.equal(stored.user_id, user.id);
  assert.ok(!JSON.stringify(stored).includes(fullKey), "the backend keeps only a digest");

  await shown.getByRole("button", { name: "I've saved it" }).click();
  await until(async () => (await shown.count()) === 0, "the key dialog closed");
  assert.deepEqual(
    await keyRows(page).evaluateAll((rows) => rows.map((r) => r.innerText.replace(/\s+/g, " ").trim())),
    [`Production CLI ${fullKey.slice(0, 18)}…${fullKey.slice(-4)} Last used Never`],
  );
  const leftBehind = async () => {
    const text = await page.content();
    const storage = await page.evaluate(
      () => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }),
    );
    return [text, storage, lines.join("\n")].some((t) => t.includes(fullKey.slice(18)));
  };
  assert.equal(await leftBehind(), false, "nothing on the page, in storage or in the console holds the key");
  await page.reload();
  await keyRows(page).first().waitFor();
  assert.equal(await leftBehind(), false);

  await page.getByRole("button", { name: "Revoke Production CLI" }).click();
  const confirm = page.getByRole("dialog", { name: 'Revoke "Production CLI"?' });
  await confirm
    .getByText("Any application or agent using this key will immediately lose access. This cannot be undone.")
    .waitFor();
  await confirm.getByRole("button", { name: "Revoke key" }).click();
  await seeText(page, "No API keys yet");
  const [revoked] = await keys();
  assert.ok(revoked.revoked_at, "revoked in the backend");

  // Neither its owner nor anyone else can bring it back or change it.
  for (const body of [{ revoked_at: null }, { revoked_at: "2030-01-01T00:00:00Z" }, { name: "renamed" }]) {
    await suite.backend.call("PATCH", `/rest/v1/api_keys?id=eq.${revoked.id}`, {
      token: user.session.access_token,
      body,
    });
  }
  const after = (await keys())[0];
  assert.deepEqual(
    [after.revoked_at, after.name],
    [revoked.revoked_at, "Production CLI"],
    "a revoked key is never changed again",
  );
  await page.reload();
  await seeText(page, "No API keys yet");
});

test("a 26th active key is refused with the limit message; after a revoke one more is made", async () => {
  await suite.backend.seed({
    rows: {
      api_keys: Array.from({ length: 25 }, (_, i) => ({
        user_id: user.id,
        name: `key ${i + 1}`,
        key_prefix: "nemba_sk_live_0000",
        last_four: String(1000 + i),
        key_digest: `digest-${i}`,
        created_at: new Date(Date.UTC(2025, 0, 1, 0, i)).toISOString(),
      })),
    },
  });
  const { page } = await openScreen("/settings/developers", "Developers");
  await until(async () => (await keyRows(page).count()) === 25, "25 keys listed");
  assert.equal(await keyRows(page).first().locator(".developers-name").innerText(), "key 25", "newest first");

  const dialog = await createKey(page, "one too many");
  await dialog.getByText(LIMIT).waitFor();
  assert.equal(
    await dialog.getByPlaceholder("e.g. Production CLI, Claude Desktop").inputValue(),
    "one too many",
    "the dialog keeps its input",
  );
  // Blank and over-long names never reach the backend.
  await dialog.getByPlaceholder("e.g. Production CLI, Claude Desktop").fill("   ");
  assert.equal(await dialog.getByRole("button", { name: "Create key" }).isDisabled(), true);
  await dialog.getByRole("button", { name: "Cancel" }).click();

  await page.getByRole("button", { name: "Revoke key 3", exact: true }).click();
  await page.getByRole("dialog", { name: 'Revoke "key 3"?' }).getByRole("button", { name: "Revoke key" }).click();
  await until(async () => (await keyRows(page).count()) === 24, "the revoked key gone");
  await createKey(page, "one more");
  await page.getByRole("dialog", { name: "Your new API key" }).waitFor();
  assert.equal((await keys()).filter((k) => !k.revoked_at).length, 25);
});

test("the webhook endpoint: created, edited with its secret kept, paused, unsigned on request, deleted", async () => {
  const { page } = await openScreen("/settings/webhooks", "Webhooks");
  await seeText(page, "No webhook yet");
  const editor = (title) => page.getByRole("dialog", { name: title });
  const summary = () => page.locator(".developers-summary").innerText();
  const stored = async () => (await suite.backend.table("webhook_endpoints"))[0];

  await page.getByRole("button", { name: "New endpoint" }).click();
  let form = editor("New Webhook");
  // One editor at a time: its fields are found on the page.
  const url = page.getByPlaceholder("https://example.com/webhooks/nemba");
  const secret = page.getByPlaceholder(/Leave blank/);
  await url.fill("http://hooks.example.com/in");
  await form.getByRole("button", { name: "Save" }).click();
  await form.getByText("URL must start with https://").waitFor();
  await url.fill("https://");
  await form.getByRole("button", { name: "Save" }).click();
  await form.getByText("Enter a valid https:// address with a host name.").waitFor();
  await url.fill("  HTTPS://hooks.example.com/webhooks/nemba ");
  await secret.fill("s3cret");
  for (const label of ["Note created", "Note ready", "Note failed"]) await form.getByLabel(label).uncheck();
  await form.getByRole("button", { name: "Save" }).click();
  await form.getByText("Select at least one event.").waitFor();
  await form.getByLabel("Note failed").check();
  await form.getByLabel("Note created").check();
  await form.getByRole("button", { name: "Save" }).click();
  await until(async () => (await page.locator(".developers-summary").count()) === 1, "the endpoint card");
  assert.equal(await summary(), "2 events · signed");
  let row = await stored();
  assert.deepEqual(
    [row.url, row.secret, row.events, row.enabled],
    ["HTTPS://hooks.example.com/webhooks/nemba", "s3cret", ["note.created", "note.failed"], true],
  );
  assert.equal(await page.getByRole("button", { name: "New endpoint" }).count(), 0);

  // Editing: the secret is never read back; left blank it stays as stored.
  await page.locator(".developers-card-open").click();
  form = editor("Edit Webhook");
  assert.equal(await secret.inputValue(), "");
  assert.equal(await url.inputValue(), "HTTPS://hooks.example.com/webhooks/nemba");
  await url.fill("https://hooks.example.com/v2");
  await form.getByLabel("Enabled").uncheck();
  await form.getByRole("button", { name: "Save" }).click();
  await until(async () => (await summary()) === "2 events · signed · paused", "the paused summary");
  row = await stored();
  assert.deepEqual([row.url, row.secret, row.enabled], ["https://hooks.example.com/v2", "s3cret", false]);

  // Removing the secret is a choice of its own.
  await page.locator(".developers-card-open").click();
  await form.getByLabel(/Remove the signing secret/).check();
  await form.getByRole("button", { name: "Save" }).click();
  await until(async () => (await summary()) === "2 events · paused", "the unsigned summary");
  assert.equal((await stored()).secret, null);
  const reads = (await suite.backend.requests()).filter((r) => r.path === "/rest/v1/webhook_endpoints");
  assert.ok(
    reads.length > 0 && reads.every((r) => !/[=,]secret\b/.test(decodeURIComponent(r.query))),
    "the secret is never selected",
  );

  // A failed save keeps the dialog open with its input.
  await page.locator(".developers-card-open").click();
  await suite.backend.fail({
    method: "PATCH",
    path: "/rest/v1/webhook_endpoints",
    status: 500,
    body: { message: "down" },
  });
  await form.getByRole("button", { name: "Save" }).click();
  await form.getByText("Couldn't save that webhook. Please try again in a moment.").waitFor();
  await form.getByRole("button", { name: "Cancel" }).click();

  await page.getByRole("button", { name: "Delete webhook" }).click();
  const confirm = page.getByRole("dialog", { name: "Delete webhook?" });
  await confirm
    .getByText("Nemba will stop sending events to https://hooks.example.com/v2. This cannot be undone.")
    .waitFor();
  assert.equal(await editor("Edit Webhook").count(), 0, "the delete button does not open the editor");
  await confirm.getByRole("button", { name: "Delete" }).click();
  await seeText(page, "No webhook yet");
  assert.equal(await stored(), undefined);
});

test("a second endpoint for the same user is refused with the one-endpoint message", async () => {
  const { page } = await openScreen("/settings/webhooks", "Webhooks");
  await page.getByRole("button", { name: "New endpoint" }).click();
  // Another device made one meanwhile.
  await suite.backend.seed({
    rows: { webhook_endpoints: [{ user_id: user.id, url: "https://other.example.com/in" }] },
  });
  const form = page.getByRole("dialog", { name: "New Webhook" });
  await form.getByPlaceholder("https://example.com/webhooks/nemba").fill("https://hooks.example.com/in");
  await form.getByRole("button", { name: "Save" }).click();
  await form.getByText("You can only have one webhook endpoint. Edit or delete your existing one.").waitFor();
});
