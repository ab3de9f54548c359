import { afterEach, expect, test, vi } from "vitest";

const backend = vi.hoisted(() => ({
  userId: "u1" as string | null,
  uploads: [] as { path: string; contentType: string }[],
  upload: (async () => ({ error: null })) as (path: string) => Promise<{ error: unknown }>,
  invoked: [] as { name: string; body: unknown }[],
}));
vi.mock("../shell/backendClient", () => ({
  signedInUserId: async () => backend.userId,
  getBackendClient: () => ({
    storage: {
      from: () => ({
        upload: (path: string, _file: File, options: { contentType: string }) => {
          backend.uploads.push({ path, contentType: options.contentType });
          return backend.upload(path);
        },
      }),
    },
    functions: {
      invoke: async (name: string, { body }: { body: unknown }) => {
        backend.invoked.push({ name, body });
        return { data: { success: true, ticketId: "t1" }, error: null };
      },
    },
  }),
}));

const { feedbackService } = await import("./supportApi");
const shot = (name: string, type: string) => new File([new Uint8Array([1, 2, 3])], name, { type });
const input = (files: File[]) => ({
  category: "bug" as const,
  subject: "Crash",
  message: "It crashed",
  screenshotFiles: files,
});

afterEach(() => {
  Object.assign(backend, { userId: "u1", uploads: [], invoked: [], upload: async () => ({ error: null }) });
  vi.restoreAllMocks();
});

test("screenshots that fail to upload are left out and the ticket is still sent", async () => {
  const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
  backend.upload = async (path) => {
    if (path.endsWith("_0.png")) return { error: { message: "The resource already exists" } };
    throw new Error("network down");
  };
  const result = await feedbackService.submit(input([shot("a.png", "image/png"), shot("b.webp", "image/webp")]));
  expect(result).toEqual({ data: "t1", error: null });
  expect(backend.invoked).toEqual([
    {
      name: "submit-feedback",
      body: { category: "bug", subject: "Crash", message: "It crashed", screenshotPaths: [] },
    },
  ]);
  expect(logged.mock.calls.map((call) => call[0]).sort()).toEqual([
    "[feedback] Screenshot upload error:",
    "[feedback] Screenshot upload failed:",
  ]);
});

test("uploaded screenshots are named by position and type under the user's folder", async () => {
  await feedbackService.submit(input([shot("photo.PNG", "image/jpeg"), shot("b.gif", "image/gif")]));
  const [first, second] = backend.uploads;
  expect(first.path).toMatch(/^u1\/(\d+)_0\.jpg$/);
  expect(second.path).toBe(first.path.replace("_0.jpg", "_1.gif"));
  expect(backend.uploads.map((u) => u.contentType)).toEqual(["image/jpeg", "image/gif"]);
  expect((backend.invoked[0].body as { screenshotPaths: string[] }).screenshotPaths).toEqual([first.path, second.path]);
});

test("signed out, nothing is uploaded or sent", async () => {
  backend.userId = null;
  const result = await feedbackService.submit(input([shot("a.png", "image/png")]));
  expect(result.error?.message).toBe("Not authenticated");
  expect([backend.uploads, backend.invoked]).toEqual([[], []]);
});
