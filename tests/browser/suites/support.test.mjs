// Help & Feedback and My Tickets, in Chromium against the local backend.
import assert from "node:assert/strict";
import { after, afterEach, before, beforeEach, test } from "node:test";
import { startSuite } from "../lib/harness.mjs";
import { pathname, signInThroughUi, TIMEOUT, until, waitForLayout } from "../lib/ui.mjs";

let suite;
let userId;
let bobId;
const EMAIL = "ada@example.test";
before(async () => (suite = await startSuite()));
after(async () => suite?.stop());
beforeEach(async () => {
  await suite.backend.reset();
  [{ id: userId }, { id: bobId }] = (
    await suite.backend.seed({
      users: [
        { email: EMAIL, password: "right-pass" },
        { email: "bob@example.test", password: "right-pass" },
      ],
    })
  ).users;
});
afterEach(async () => suite.closeBrowsers());

// A 1×1 PNG; the other "images" only need their declared type.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);
const file = (name, mimeType, buffer = PNG) => ({ name, mimeType, buffer });

async function openFeedback(page) {
  await signInThroughUi(page, suite.appUrl, EMAIL, "right-pass");
  await waitForLayout(page, EMAIL);
  await page.goto(`${suite.appUrl}/settings`);
  await page.getByRole("link", { name: /^Help & Feedback/ }).click();
  await page.getByRole("heading", { name: "Help & Feedback" }).waitFor({ timeout: TIMEOUT });
}
const submitButton = (page) => page.getByRole("button", { name: "Submit", exact: true });
const thumbnails = (page) => page.locator(".support-shot img");
const ticketsOf = async (id) => (await suite.backend.table("support_tickets")).filter((t) => t.user_id === id);

test("feedback with screenshots becomes a ticket that its owner sees listed", async () => {
  const threeDaysAgo = new Date(Date.now() - 3 * 86_400_000).toISOString();
  await suite.backend.seed({
    rows: {
      support_tickets: [
        {
          user_id: userId,
          category: "help",
          subject: "Older question",
          message: "How do labels work?",
          status: "in_progress",
          created_at: threeDaysAgo,
        },
        { user_id: bobId, category: "bug", subject: "Bob's ticket", message: "Not Ada's", status: "escalated" },
      ],
    },
  });
  const { page } = await suite.open();
  await openFeedback(page);

  const subject = page.getByPlaceholder("e.g. Feature suggestion for templates");
  const message = page.getByPlaceholder("Tell us more about your experience...");
  await subject.fill("   ");
  await message.fill("Something");
  assert.equal(await submitButton(page).isDisabled(), true, "a subject of spaces is no subject");

  await page.getByRole("radio", { name: "Bug Report" }).click();
  await page.getByText("Something isn't working").waitFor();
  await page.getByPlaceholder("e.g. App crashes when recording").fill("Crash when recording");
  await message.fill("It stopped after ten minutes.");
  assert.equal(await page.locator(".support-counter").innerText(), "29/2000");

  // Only raster images are taken, and only as many as fit.
  const chooser = page.getByTestId("screenshot-chooser");
  await chooser.setInputFiles([
    file("notes.pdf", "application/pdf"),
    file("one.png", "image/png"),
    file("two.PNG", "image/jpeg"),
  ]);
  await until(async () => (await thumbnails(page).count()) === 2, "two thumbnails");
  await chooser.setInputFiles([
    file("drawing.svg", "image/svg+xml"),
    file("three.gif", "image/gif"),
    file("four.webp", "image/webp"),
  ]);
  assert.equal(await thumbnails(page).count(), 2, "an SVG is no screenshot, and it used the one free place");
  await chooser.setInputFiles([file("three.gif", "image/gif"), file("four.webp", "image/webp")]);
  await until(async () => (await thumbnails(page).count()) === 3, "three thumbnails");
  assert.equal(await page.getByRole("button", { name: "Add" }).count(), 0, "no Add tile at three");
  await page.getByRole("button", { name: "Remove three.gif" }).click();
  assert.deepEqual(await thumbnails(page).evaluateAll((images) => images.map((i) => i.alt)), ["one.png", "two.PNG"]);

  await submitButton(page).click();
  await page.getByText("Thank you! Your message has been sent.").waitFor();
  assert.equal(await page.getByPlaceholder("e.g. App crashes when recording").inputValue(), "", "the form is cleared");
  assert.equal(await message.inputValue(), "");
  assert.equal(await thumbnails(page).count(), 0);
  assert.equal(
    await page.getByRole("radio", { name: "Bug Report" }).getAttribute("aria-checked"),
    "true",
    "the category stays",
  );

  const [ticket] = (await ticketsOf(userId)).filter((t) => t.subject === "Crash when recording");
  assert.deepEqual([ticket.category, ticket.message, ticket.status], ["bug", "It stopped after ten minutes.", "open"]);
  assert.equal(ticket.screenshot_paths.length, 2);
  assert.match(ticket.screenshot_paths[0], new RegExp(`^${userId}/\\d+_0\\.png$`));
  assert.match(
    ticket.screenshot_paths[1],
    new RegExp(`^${userId}/\\d+_1\\.jpg$`),
    "the extension follows the type, not the name",
  );
  // The screenshots upload side by side, so the order they were stored in is either.
  const objects = (await suite.backend.call("GET", "/__test/storage/objects?bucket=feedback-screenshots")).body;
  assert.deepEqual(
    objects.map((o) => [o.name, o.content_type]).sort(([a], [b]) => a.localeCompare(b)),
    ticket.screenshot_paths.map((path, i) => [path, ["image/png", "image/jpeg"][i]]),
  );

  await page.getByRole("link", { name: "My Tickets" }).click();
  await page.getByRole("heading", { name: "My Tickets" }).waitFor();
  const cards = page.locator(".ticket-card");
  await until(async () => (await cards.count()) === 2, "Ada's two tickets");
  const [newest, older] = [cards.nth(0), cards.nth(1)];
  assert.deepEqual(await newest.locator(".ticket-chip").allInnerTexts(), ["Bug", "Open"]);
  assert.equal(await newest.locator(".ticket-subject").innerText(), "Crash when recording");
  assert.match(await newest.locator(".ticket-foot").innerText(), /^just now\s+2$/);
  assert.deepEqual(await older.locator(".ticket-chip").allInnerTexts(), ["Help", "In Progress"]);
  assert.match(await older.locator(".ticket-foot").innerText(), /^3d ago$/);
  assert.equal(await page.getByText("Bob's ticket").count(), 0);
});

test("failures are shown where they happen and keep what the user had", async () => {
  const { page } = await suite.open();
  await openFeedback(page);
  await page.getByRole("link", { name: "My Tickets" }).click();
  await page.getByText("No tickets yet").waitFor();
  await page.getByRole("link", { name: "Submit Feedback" }).click();
  await until(() => pathname(page) === "/feedback", "the feedback form");

  await page.getByPlaceholder("e.g. Feature suggestion for templates").fill("Dark mode for the tray");
  await page.getByPlaceholder("Tell us more about your experience...").fill("Please.");
  await suite.backend.fail({
    method: "POST",
    path: "/functions/v1/submit-feedback",
    status: 503,
    body: { error: "The ticket desk is closed" },
  });
  await submitButton(page).click();
  await page.getByRole("alert").getByText("The ticket desk is closed").waitFor();
  assert.equal(
    await page.getByPlaceholder("e.g. Feature suggestion for templates").inputValue(),
    "Dark mode for the tray",
    "the form keeps its contents",
  );
  await submitButton(page).click();
  await page.getByText("Thank you! Your message has been sent.").waitFor();
  assert.equal(await page.getByRole("alert").count(), 0, "a new try clears the error");

  await page.getByRole("link", { name: "My Tickets" }).click();
  await page.locator(".ticket-card").first().waitFor();
  await suite.backend.fail({
    method: "GET",
    path: "/rest/v1/support_tickets",
    status: 500,
    body: { message: "tickets unreachable" },
  });
  await page.getByRole("button", { name: "Refresh" }).click();
  await page.getByRole("alert").getByText("tickets unreachable").waitFor();
  assert.equal(await page.locator(".ticket-card").count(), 1, "the list stays as it was");
  await page.getByRole("button", { name: "Refresh" }).click();
  await until(async () => (await page.getByRole("alert").count()) === 0, "the error cleared by a good refresh");
  assert.equal((await ticketsOf(userId)).length, 1);
});
