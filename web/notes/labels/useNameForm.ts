// A small form that saves one name: Enter submits, a failure shows its text
// and leaves the form open for another try.
import { useState, type KeyboardEvent } from "react";

export function useNameForm(save: () => Promise<void>, failureText: (error: unknown) => string) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const submit = async () => {
    if (busy) return;
    setBusy(true);
    setError("");
    try {
      await save();
    } catch (failure) {
      setError(failureText(failure));
      setBusy(false);
    }
  };
  const submitOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    void submit();
  };
  return { busy, error, submit, submitOnEnter };
}
