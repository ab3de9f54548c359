import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "../../testing/render";
import type { NoteAudioSource } from "./noteAudio";

vi.mock("./transcriptApi", async (original) => ({
  ...(await original<object>()),
  signedAudioAddress: async (path: string) => `https://storage.test/${path}`,
}));
vi.mock("./asrToOgg", () => ({ asrToOggBlob: () => new Blob(["ogg"]) }));

import { useNoteAudio } from "./noteAudio";

const made = vi.fn<(blob: Blob) => string>();
const released = vi.fn<(url: string) => void>();
URL.createObjectURL = made;
URL.revokeObjectURL = released;
vi.stubGlobal("fetch", async () => ({ ok: true, arrayBuffer: async () => new ArrayBuffer(4) }));

const deviceNote = (id: string): NoteAudioSource => ({
  id,
  audio_file_ids: [`${id}-audio`],
  audio_files: { id: `${id}-audio`, storage_path: `u/${id}.ogg`, audio_deleted: false, duration_sec: 3, source: "ble" },
});

function Player({ note }: { note: NoteAudioSource | null }) {
  return <p>{useNoteAudio(note).mainUrl ?? ""}</p>;
}

afterEach(() => {
  made.mockReset();
  released.mockReset();
});

describe("useNoteAudio", () => {
  it.each([
    ["another note is shown", deviceNote("n2")],
    ["no note is shown", null],
  ])("keeps a device recording's local address while it is shown and releases it once %s", async (_case, next) => {
    made.mockReturnValueOnce("blob:n1").mockReturnValue("blob:other");
    const view = render(<Player note={deviceNote("n1")} />);
    await view.settle();
    expect(view.container.textContent).toBe("blob:n1");

    // The note read again is another object naming the same recording.
    view.rerender(<Player note={deviceNote("n1")} />);
    await view.settle();
    expect(view.container.textContent).toBe("blob:n1");
    expect(made).toHaveBeenCalledTimes(1);
    expect(released).not.toHaveBeenCalled();

    view.rerender(<Player note={next} />);
    await view.settle();
    expect(released).toHaveBeenCalledWith("blob:n1");
    view.unmount();
  });
});
