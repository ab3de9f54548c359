import { afterEach, expect, test, vi } from "vitest";

type Row = Record<string, unknown>;
const backend = vi.hoisted(() => ({
  row: null as Row | null,
  log: [] as string[],
  insertDelay: 0,
}));
vi.mock("../shell/backendClient", () => ({
  getBackendClient: () => ({
    from: () => ({
      insert: async (row: Row) => {
        await new Promise((r) => setTimeout(r, backend.insertDelay));
        backend.log.push(`insert ${Object.keys(row).sort().join(",")}`);
        if (backend.row) return { error: { code: "23505", message: "duplicate key" } };
        backend.row = row;
        return { error: null };
      },
      upsert: async (row: Row) => {
        backend.log.push(`upsert ${Object.keys(row).sort().join(",")}`);
        backend.row = { ...backend.row, ...row };
        return { error: null };
      },
      update: (columns: Row) => ({
        eq: async () => {
          backend.log.push(`update ${Object.keys(columns).sort().join(",")}`);
          if (backend.row) Object.assign(backend.row, columns);
          return { error: null };
        },
      }),
    }),
  }),
}));

const { settingsWriter } = await import("./settingsRow");
const seed = { autoTranscribe: false, displayName: "" };

afterEach(() => Object.assign(backend, { row: null, log: [], insertDelay: 0 }));

test("without a row the first change inserts it with the shown values; a change made meanwhile updates it afterwards", async () => {
  backend.insertDelay = 30;
  const writer = settingsWriter("u1", false);
  const first = writer.save({ chat_model: "m1" }, seed);
  const second = writer.save({ summary_model: "m2" }, seed);
  await Promise.all([first, second]);
  expect(backend.log).toEqual([
    "insert auto_transcribe,chat_model,display_name,updated_at,user_id",
    "upsert summary_model,updated_at,user_id",
  ]);
  expect(backend.row).toMatchObject({
    user_id: "u1",
    auto_transcribe: false,
    display_name: null,
    chat_model: "m1",
    summary_model: "m2",
  });
});

test("a row made meanwhile elsewhere turns the insert into an update", async () => {
  backend.row = { user_id: "u1", theme_mode: "dark", auto_transcribe: true };
  const writer = settingsWriter("u1", false);
  await writer.save({ vocabulary: "Nemba" }, seed);
  await writer.save({ chat_model: "m1" }, seed);
  expect(backend.log).toEqual([
    "insert auto_transcribe,display_name,updated_at,user_id,vocabulary",
    "update updated_at,vocabulary",
    "upsert chat_model,updated_at,user_id",
  ]);
  expect(backend.row).toMatchObject({
    theme_mode: "dark",
    auto_transcribe: true,
    vocabulary: "Nemba",
    chat_model: "m1",
  });
});
