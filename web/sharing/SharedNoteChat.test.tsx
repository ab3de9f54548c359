import { act } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { render } from "../testing/render";
import { SharedNoteChat } from "./SharedNoteChat";

const streamChat = vi.hoisted(() =>
  vi.fn<(request: unknown, handlers: { onError?: (error: Error) => void }) => Promise<void>>(async () => {}),
);
vi.mock("../assistant", async () => {
  const { isChatRefusal } = await vi.importActual<typeof import("../assistant/stream/streamChat")>(
    "../assistant/stream/streamChat",
  );
  return { streamChat, isChatRefusal };
});
vi.mock("../common/markdown/MarkdownView", () => ({
  MarkdownView: ({ content }: { content: string }) => <div>{content}</div>,
}));

let unmount = () => {};
afterEach(() => unmount());

function type(field: HTMLTextAreaElement, text: string) {
  const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  act(() => {
    setValue.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const enter = (field: HTMLTextAreaElement, isComposing: boolean) =>
  act(
    () =>
      void field.dispatchEvent(
        new KeyboardEvent("keydown", { key: "Enter", isComposing, bubbles: true, cancelable: true }),
      ),
  );

test("Enter that ends an input method's composition does not send; a plain Enter does", () => {
  let container: HTMLElement;
  ({ container, unmount } = render(<SharedNoteChat noteId="note-1" open onClose={() => {}} />));
  const field = container.querySelector("textarea")!;
  type(field, "会議の要点");
  enter(field, true);
  expect(streamChat).not.toHaveBeenCalled();
  expect(field.value).toBe("会議の要点");
  enter(field, false);
  expect(streamChat).toHaveBeenCalledWith(
    expect.objectContaining({ message: "会議の要点", noteIds: ["note-1"] }),
    expect.anything(),
  );
});

test("a question that gets no answer stays, with one line: a refusal says the note is not open to the asker", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const { ChatRequestError } = await vi.importActual<typeof import("../assistant/stream/streamChat")>(
    "../assistant/stream/streamChat",
  );
  const cases: [Error, string][] = [
    [new ChatRequestError(404, "Chat request failed (404): Note not found"), "You can't ask about this note."],
    [new ChatRequestError(403, "Chat request failed (403): Forbidden"), "You can't ask about this note."],
    [new ChatRequestError(500, "Chat request failed (500): Internal error"), "Couldn't send."],
    [new TypeError("Failed to fetch"), "Couldn't send."],
  ];
  for (const [error, line] of cases) {
    streamChat.mockImplementationOnce(async (_request, handlers) => handlers.onError?.(error));
    let container: HTMLElement;
    ({ container, unmount } = render(<SharedNoteChat noteId="note-1" open onClose={() => {}} />));
    const field = container.querySelector("textarea")!;
    type(field, "What was decided?");
    await act(
      async () =>
        void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })),
    );
    expect(container.querySelector(".shared-chat-message.user")?.textContent, error.message).toBe("What was decided?");
    expect(container.querySelector(".shared-chat-failure")?.textContent, error.message).toBe(line);
    unmount();
  }
});
