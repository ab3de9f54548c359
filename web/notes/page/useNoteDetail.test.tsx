import { act } from "react";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import type { NoteRow } from "./types";

const backend = vi.hoisted(() => ({
  reads: [] as ((row: unknown) => void)[],
  pushes: new Map<string, (change: { new: unknown }) => void>(),
}));
vi.mock("./noteApi", async (original) => ({
  ...(await original<object>()),
  readNote: () => new Promise((resolve) => backend.reads.push((row) => resolve({ data: row, error: null }))),
  readSummaries: async () => ({ data: [], error: null }),
  readTasks: async () => ({ data: [], error: null }),
  readMarkers: async () => [],
}));
vi.mock("../templates/templatesApi", async (original) => ({
  ...(await original<object>()),
  loadTemplates: async () => ({ data: [], error: null }),
  loadTemplatePrefs: async () => ({ data: { defaultTemplateId: null, starredIds: [] }, error: null }),
}));
vi.mock("../../common/server/realtimeChannel", () => ({
  subscribeToTables: (name: string, feeds: { onChange: (change: { new: unknown }) => void }[]) => {
    backend.pushes.set(name, feeds[0].onChange);
    return () => undefined;
  },
}));
vi.mock("../../common/session/AuthProvider", () => ({ useAuth: () => ({ user: { id: "u1" } }) }));

import { useNoteDetail } from "./useNoteDetail";

const row = (status: NoteRow["status"]) => ({ id: "n1", user_id: "u1", status, audio_files: null });

function Status() {
  return <p>{useNoteDetail("n1").note?.status ?? "none"}</p>;
}

describe("useNoteDetail", () => {
  it("keeps a pushed change of the note over a read that was sent before it", async () => {
    const view = render(
      <MemoryRouter>
        <Status />
      </MemoryRouter>,
    );
    await act(async () => backend.reads.shift()?.(row("pending")));
    await view.settle();
    expect(view.container.textContent).toBe("pending");

    // The window comes back: the note is read again, and its processing is pushed before the reply.
    act(() => window.dispatchEvent(new Event("focus")));
    await vi.waitFor(() => expect(backend.reads).toHaveLength(1));
    act(() => backend.pushes.get("note-n1")?.({ new: { status: "processing" } }));
    await act(async () => backend.reads.shift()?.(row("pending")));
    await view.settle();
    expect(view.container.textContent).toBe("processing");
    view.unmount();
  });
});
