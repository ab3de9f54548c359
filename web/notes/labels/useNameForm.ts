// A small form that saves one name: Enter submits, a failure shows its text
// and leaves the form open for another try.
import { type KeyboardEvent, useState } from "react";

/** `save` returns the text to show for a failure, or null once saved. */
export function useNameForm(save: () => Promise<string | null>) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const submit = async () => {
    if (busy) return;
    setBusy(true);
    setError("");
    const failure = await save();
    if (failure === null) return;
    setError(failure);
    setBusy(false);
  };
  const submitOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    void submit();
  };
  return { busy, error, submit, submitOnEnter };
}
