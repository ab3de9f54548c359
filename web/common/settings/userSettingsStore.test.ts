import { afterEach, describe, expect, it, vi } from "vitest";

type Row = Record<string, unknown>;
const backend = vi.hoisted(() => ({
  row: null as Row | null,
  log: [] as string[],
  clash: null as { code: string; message: string } | null,
}));
const keys = (row: Row) => Object.keys(row).sort().join(",");
vi.mock("../../shell/backendClient", () => ({
  getBackendClient: () => ({
    from: () => ({
      insert: async (row: Row) => {
        backend.log.push(`insert ${keys(row)}`);
        if (backend.row) return { error: { code: "23505", message: "duplicate key" } };
        backend.row = row;
        return { error: null };
      },
      upsert: async (row: Row) => {
        backend.log.push(`upsert ${keys(row)}`);
        if (backend.clash) return { error: backend.clash };
        backend.row = { ...backend.row, ...row };
        return { error: null };
      },
      update: (columns: Row) => ({
        eq: async () => {
          backend.log.push(`update ${keys(columns)}`);
          if (backend.row) Object.assign(backend.row, columns);
          return { error: null };
        },
      }),
    }),
  }),
}));

const { subscribeToSettingsWrites, writeSettingsColumns } = await import("./userSettingsStore");

afterEach(() => Object.assign(backend, { row: null, log: [], clash: null }));

describe("writing the settings row", () => {
  it("upserts the columns on the user's key", async () => {
    expect(await writeSettingsColumns("u1", { theme_mode: "dark" })).toEqual({ data: null, error: null });
    expect(backend.log).toEqual(["upsert theme_mode,updated_at,user_id"]);
  });

  it("inserts a new row with its first values, and turns the insert into an update when the row was made meanwhile", async () => {
    await writeSettingsColumns("u1", { vocabulary: "Nemba" }, { insert: { auto_transcribe: false } });
    expect(backend.row).toMatchObject({ user_id: "u1", auto_transcribe: false, vocabulary: "Nemba" });
    await writeSettingsColumns("u1", { chat_model: "m1" }, { insert: { auto_transcribe: true } });
    expect(backend.log).toEqual([
      "insert auto_transcribe,updated_at,user_id,vocabulary",
      "insert auto_transcribe,chat_model,updated_at,user_id",
      "update chat_model,updated_at",
    ]);
    expect(backend.row).toMatchObject({ auto_transcribe: false, chat_model: "m1" });
  });

  it("updates a row known to be there", async () => {
    backend.row = { user_id: "u1" };
    await writeSettingsColumns("u1", { summary_model: "m2" }, "update");
    expect(backend.log).toEqual(["update summary_model,updated_at"]);
  });

  it("an upsert's clash turns into an update too, but a taken username is returned as it is", async () => {
    backend.clash = { code: "23505", message: 'violates unique constraint "user_settings_pkey"' };
    expect(await writeSettingsColumns("u1", { vocabulary: "Nemba" })).toEqual({ data: null, error: null });
    backend.clash = { code: "23505", message: 'violates unique constraint "user_settings_username_key"' };
    const { error } = await writeSettingsColumns("u1", { username: "taken" });
    expect(error).toMatchObject({ code: "23505" });
    expect(backend.log).toEqual([
      "upsert updated_at,user_id,vocabulary",
      "update updated_at,vocabulary",
      "upsert updated_at,user_id,username",
    ]);
  });

  it("tells subscribers whose columns change before the write is sent", async () => {
    const heard: string[] = [];
    const stop = subscribeToSettingsWrites((userId, columns) =>
      heard.push(`${userId}:${columns.join(",")} after ${backend.log.length}`),
    );
    await writeSettingsColumns("u1", { notify_tasks: false, notify_meeting_start: true });
    stop();
    await writeSettingsColumns("u1", { notify_tasks: true });
    expect(heard).toEqual(["u1:notify_tasks,notify_meeting_start after 0"]);
  });
});
