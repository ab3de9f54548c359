// A stand-in for the backend client in the meetings tests: tables of rows
// that the usual filters, orders and ranges really apply to, every call
// recorded, chosen tables made to fail, and the functions mocked.
import { vi } from "vitest";

type Row = Record<string, unknown>;
type Call = [string, ...unknown[]];

export interface FakeBackend {
  userId: string | null;
  tables: Record<string, Row[]>;
  failing: Set<string>;
  queries: { table: string; calls: Call[] }[];
  invoke: ReturnType<typeof vi.fn>;
  reset(): void;
  callsOf(table: string): Call[][];
}

const compare = (a: unknown, b: unknown) => {
  const [x, y] = [Date.parse(String(a)), Date.parse(String(b))];
  return Number.isNaN(x) || Number.isNaN(y) ? String(a).localeCompare(String(b)) : x - y;
};

const FILTERS: Record<string, (value: unknown, wanted: unknown) => boolean> = {
  eq: (value, wanted) => value === wanted,
  gt: (value, wanted) => compare(value, wanted) > 0,
  gte: (value, wanted) => compare(value, wanted) >= 0,
  lt: (value, wanted) => compare(value, wanted) < 0,
  lte: (value, wanted) => compare(value, wanted) <= 0,
};

function answer(backend: FakeBackend, table: string, calls: Call[]) {
  if (backend.failing.has(table)) return { data: null, error: { message: `${table} is down` } };
  if (calls.some(([name]) => name === "upsert" || name === "delete")) return { data: null, error: null };
  let rows = [...(backend.tables[table] ?? [])];
  let single = false;
  for (const [name, ...args] of calls) {
    if (FILTERS[name]) rows = rows.filter((row) => FILTERS[name](row[args[0] as string], args[1]));
    else if (name === "order") {
      const [column, { ascending }] = args as [string, { ascending: boolean }];
      rows.sort((a, b) => (ascending ? 1 : -1) * compare(a[column], b[column]));
    } else if (name === "range") rows = rows.slice(args[0] as number, (args[1] as number) + 1);
    else if (name === "limit") rows = rows.slice(0, args[0] as number);
    else if (name === "maybeSingle") single = true;
  }
  return { data: single ? (rows[0] ?? null) : rows, error: null };
}

export function makeFakeBackend(): FakeBackend {
  const backend: FakeBackend = {
    userId: "u1",
    tables: {},
    failing: new Set(),
    queries: [],
    invoke: vi.fn(),
    reset() {
      backend.userId = "u1";
      backend.tables = {};
      backend.failing = new Set();
      backend.queries = [];
      backend.invoke.mockReset();
      backend.invoke.mockResolvedValue({ data: {}, error: null });
    },
    callsOf: (table) => backend.queries.filter((query) => query.table === table).map((query) => query.calls),
  };
  return backend;
}

/** The client object that `getBackendClient()` returns in the tests. */
export function fakeClient(backend: FakeBackend) {
  const from = (table: string) => {
    const calls: Call[] = [];
    backend.queries.push({ table, calls });
    const query: object = new Proxy(
      {},
      {
        get(_, name: string) {
          if (name === "then") {
            return (resolve: (value: unknown) => unknown, reject: (reason: unknown) => unknown) =>
              Promise.resolve(answer(backend, table, calls)).then(resolve, reject);
          }
          return (...args: unknown[]) => {
            calls.push([name, ...args]);
            return query;
          };
        },
      },
    );
    return query;
  };
  return {
    from,
    auth: { getUser: async () => ({ data: { user: backend.userId ? { id: backend.userId } : null }, error: null }) },
    functions: { invoke: backend.invoke },
  };
}
