// A stand-in backend for the notification settings tests: one "user_settings"
// row, every read and write logged in order, reads made to fail on demand.
// A reset also forgets what the settings cache keeps.
import { forgetCachedSettings } from "../common/settings/userSettingsCache";

type Row = Record<string, unknown>;

export const backend = {
  userId: "u1" as string | null,
  row: null as Row | null,
  failing: false,
  log: [] as string[],
  writes: [] as Row[],
  onWrite: null as (() => Promise<void>) | null,
  reset() {
    Object.assign(backend, { userId: "u1", row: null, failing: false, log: [], writes: [], onWrite: null });
    forgetCachedSettings();
  },
};

function settingsQuery() {
  const query = {
    select: () => query,
    eq: () => query,
    maybeSingle: async () => {
      backend.log.push("read");
      return backend.failing ? { data: null, error: { message: "down" } } : { data: backend.row, error: null };
    },
    upsert: async (row: Row) => {
      await backend.onWrite?.();
      backend.log.push("write");
      backend.writes.push(row);
      backend.row = { ...backend.row, ...row };
      return { error: null };
    },
  };
  return query;
}

export const fakeClient = {
  auth: {
    getSession: async () => ({ data: { session: backend.userId ? { user: { id: backend.userId } } : null } }),
  },
  from: () => settingsQuery(),
};
