import { act } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { render } from "../common/testRender";
import { SharedNoteChat } from "./SharedNoteChat";

const streamChat = vi.hoisted(() => vi.fn(async () => {}));
vi.mock("../assistant", () => ({ streamChat }));
vi.mock("../notes", () => ({ MarkdownView: ({ content }: { content: string }) => <div>{content}</div> }));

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
  act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", isComposing, bubbles: true, cancelable: true })));

test("Enter that ends an input method's composition does not send; a plain Enter does", () => {
  let container: HTMLElement;
  ({ container, unmount } = render(<SharedNoteChat noteId="note-1" open onClose={() => {}} />));
  const field = container.querySelector("textarea")!;
  type(field, "会議の要点");
  enter(field, true);
  expect(streamChat).not.toHaveBeenCalled();
  expect(field.value).toBe("会議の要点");
  enter(field, false);
  expect(streamChat).toHaveBeenCalledWith(expect.objectContaining({ message: "会議の要点", noteIds: ["note-1"] }), expect.anything());
});
