// Screens that list notes hear when an upload has made its note, whichever
// road ran it (the upload card's or the notes feed's retry), so that they
// read their list again at once instead of waiting for the backend's change
// feed.
const listeners = new Set<() => void>();

/** Calls the listener after each upload that made its note; returns the way to stop. */
export function onUploadedNote(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function announceUploadedNote(): void {
  for (const listener of [...listeners]) listener();
}
