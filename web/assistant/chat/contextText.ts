// Texts shared by the context's bar, dialog and chips.
export const noteCountText = (count: number) => `${count} ${count === 1 ? "note" : "notes"}`;
export const noteTitle = (note: { title: string | null }) => note.title || "Untitled";
