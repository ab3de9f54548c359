import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import type { Label } from "../labels/labelsApi";

const stored = vi.hoisted(() => ({ labels: [] as Label[], onNote: new Set<string>() }));
vi.mock("../labels/labelsApi", async (original) => {
  const real = await original<typeof import("../labels/labelsApi")>();
  const done = { data: null, error: null };
  return {
    ...real,
    labelsService: {
      ...real.labelsService,
      list: async () => ({ data: stored.labels, error: null }),
      ofNote: async () => ({ data: stored.labels.filter((l) => stored.onNote.has(l.id)), error: null }),
      update: async (id: string, name: string) => {
        stored.labels = stored.labels.map((l) => (l.id === id ? { ...l, name } : l));
        return done;
      },
      remove: async (id: string) => {
        stored.labels = stored.labels.filter((l) => l.id !== id);
        return done;
      },
    },
  };
});

import { useLabelWrites } from "../labels/useLabelList";
import { useNoteLabels } from "./useNoteLabels";

const label = (id: string, name: string): Label => ({ id, user_id: "u1", name, color: "blue", position: 0 });
type Write = (writes: ReturnType<typeof useLabelWrites>) => Promise<unknown>;

function NoteChips({ write }: { write: Write }) {
  const writes = useLabelWrites();
  const { labels } = useNoteLabels("n1");
  return (
    <>
      <p>{labels.map((l) => l.name).join(",")}</p>
      <button type="button" onClick={() => void write(writes)} />
    </>
  );
}

describe("a note's labels", () => {
  it.each([
    ["renamed", (w) => w.save({ target: label("a", "Work"), name: "Job", color: "blue" }), "Job,Home"],
    ["deleted", (w) => w.remove(label("a", "Work")), "Home"],
  ] as [string, Write, string][])("show a label %s in the labels manager", async (_case, write, shown) => {
    stored.labels = [label("a", "Work"), label("b", "Home")];
    stored.onNote = new Set(["a", "b"]);
    const view = render(<NoteChips write={write} />);
    await view.settle();
    expect(view.container.querySelector("p")?.textContent).toBe("Work,Home");

    act(() => view.container.querySelector("button")?.click());
    await view.settle();
    expect(view.container.querySelector("p")?.textContent).toBe(shown);
    view.unmount();
  });
});
