// The pending-upload queue: recordings that have not become notes yet, kept in
// browser storage across restarts. Every method reads the stored list afresh
// and writes it back in the same synchronous step, so runs that interleave at
// their waiting points never lose each other's entries.
//
// The queue is kept for the computer, and each entry belongs to the user who
// recorded it: the methods see only the entries of the owner set at sign-in,
// and write the others back untouched.
import { recordingKey } from "./recordingKey";
import type { NewPendingRecording, PendingRecording } from "./types";

/** @internal */
export const PENDING_RECORDINGS_KEY = "nemba_pending_recordings";

function newEntryId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  let tail = "";
  while (tail.length < 8) tail += Math.random().toString(36).slice(2);
  return `${Date.now().toString(36)}-${tail.slice(0, 8)}`;
}

function readStored(): unknown {
  try {
    const text = localStorage.getItem(PENDING_RECORDINGS_KEY);
    return text === null ? [] : JSON.parse(text);
  } catch {
    return [];
  }
}

function store(list: PendingRecording[]): void {
  try {
    localStorage.setItem(PENDING_RECORDINGS_KEY, JSON.stringify(list));
  } catch {
    // Full or blocked storage: the queue stays as it was.
  }
}

// Screens that show the queue hear of every change made through these methods
// (a repair on reading is no change of what the queue holds).
const listeners = new Set<() => void>();
let changes = 0;

function write(list: PendingRecording[]): void {
  store(list);
  changes += 1;
  for (const listener of [...listeners]) listener();
}

/** The signed-in user whose entries the methods see; null before sign-in. */
let owner: string | null = null;

const owned = (entry: PendingRecording) => (entry.userId ?? null) === owner;

const createdMs = (entry: PendingRecording) => {
  const ms = Date.parse(entry.createdAt);
  return Number.isNaN(ms) ? Number.POSITIVE_INFINITY : ms;
};

/** Of two entries of one recording, the one that got further along the road (ties keep the first). */
function preferred(first: PendingRecording, second: PendingRecording): PendingRecording {
  const tests: Array<(entry: PendingRecording) => boolean> = [
    (entry) => Boolean(entry.noteId),
    (entry) => Boolean(entry.storagePath),
    (entry) => entry.filePath.endsWith(".ogg"),
  ];
  for (const test of tests) {
    if (test(first) !== test(second)) return test(first) ? first : second;
  }
  return createdMs(second) < createdMs(first) ? second : first;
}

/** The stored list, repaired (ids made unique, unusable entries dropped, one entry per recording). */
function load(): PendingRecording[] {
  const stored = readStored();
  if (!Array.isArray(stored)) return [];
  let repaired = false;
  const ids = new Set<string>();
  const usable: PendingRecording[] = [];
  for (const raw of stored as unknown[]) {
    if (raw === null || typeof raw !== "object" || typeof (raw as PendingRecording).filePath !== "string") {
      repaired = true;
      continue;
    }
    let entry = raw as PendingRecording;
    if (typeof entry.id !== "string" || ids.has(entry.id)) {
      entry = { ...entry, id: newEntryId() };
      repaired = true;
    }
    ids.add(entry.id);
    usable.push(entry);
  }
  const chosen = new Map<string, PendingRecording>();
  for (const entry of usable) {
    const key = recordingKey(entry.filePath);
    const earlier = chosen.get(key);
    if (earlier) repaired = true;
    chosen.set(key, earlier ? preferred(earlier, entry) : entry);
  }
  const survivors = new Set(chosen.values());
  const list = usable.filter((entry) => survivors.has(entry));
  if (repaired) store(list);
  return list;
}

function change(id: string, edit: (entry: PendingRecording) => PendingRecording): void {
  const list = load();
  const index = list.findIndex((entry) => entry.id === id && owned(entry));
  if (index < 0) return;
  list[index] = { ...edit(list[index]), id, userId: list[index].userId };
  write(list);
}

const mine = () => load().filter(owned);

export const pendingRecordings = {
  /** Newest first. */
  getAll(): PendingRecording[] {
    return mine();
  },

  getCount(): number {
    return mine().length;
  },

  /** The signed-in user whose entries the methods see, or null. */
  owner(): string | null {
    return owner;
  },

  /** The files every user's entries name: they are taken, whoever is signed in. */
  queuedPaths(): string[] {
    return load().map((entry) => entry.filePath);
  },

  /**
   * Whose entries the methods see from now on. Entries whose user cannot be
   * known (queued before entries had owners, or while nobody was signed in)
   * become this user's.
   */
  setOwner(userId: string | null): void {
    if (userId === owner) return;
    owner = userId;
    const list = load();
    if (userId !== null && list.some((entry) => entry.userId === undefined)) {
      store(list.map((entry) => (entry.userId === undefined ? { ...entry, userId } : entry)));
    }
    changes += 1;
    // Set while the signed-in part is drawn: the screens that show the queue hear of it after that.
    queueMicrotask(() => {
      for (const listener of [...listeners]) listener();
    });
  },

  /**
   * Queues a recording, the signed-in user's unless the fields name its user;
   * one that is already queued (same recording key) is returned unchanged.
   */
  add(fields: NewPendingRecording): PendingRecording {
    const list = load();
    const key = recordingKey(fields.filePath);
    const existing = list.find((entry) => recordingKey(entry.filePath) === key);
    if (existing) return existing;
    const entry: PendingRecording = {
      ...fields,
      id: newEntryId(),
      createdAt: new Date().toISOString(),
      status: "pending",
      ...(fields.userId === undefined && owner !== null ? { userId: owner } : {}),
    };
    write([entry, ...list]);
    return entry;
  },

  /** Records a failed run; an absent raw text clears the one kept from before. */
  markFailed(id: string, error: string, rawError?: string): void {
    change(id, (entry) => {
      const { rawError: _old, ...rest } = entry;
      return rawError === undefined
        ? { ...rest, status: "failed", error }
        : { ...rest, status: "failed", error, rawError };
    });
  },

  update(id: string, fields: Partial<PendingRecording>): void {
    change(id, (entry) => ({ ...entry, ...fields }));
  },

  remove(id: string): void {
    const list = load();
    write(list.filter((entry) => entry.id !== id || !owned(entry)));
  },

  /** Drops the entries the test holds for; returns how many went. */
  removeWhere(test: (entry: PendingRecording) => boolean): number {
    const list = load();
    const kept = list.filter((entry) => !(owned(entry) && test(entry)));
    const dropped = list.length - kept.length;
    if (dropped > 0) write(kept);
    return dropped;
  },

  find(id: string): PendingRecording | undefined {
    return mine().find((entry) => entry.id === id);
  },

  /** Calls the listener after every change of the queue; returns its unsubscribe. */
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },

  /** How many changes this window has made to the queue: a snapshot for screens that subscribe. */
  changeCount(): number {
    return changes;
  },
};
