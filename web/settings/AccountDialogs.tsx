// The display-name and username dialogs of the "Account" section.
import { useState } from "react";
import { enterSaves, SettingsDialog } from "./SettingsDialog";
import { reduceUsername, USERNAME_EMPTY, USERNAME_HINT } from "./username";

export function DisplayNameDialog({
  current,
  onSave,
  onClose,
}: {
  current: string;
  onSave: (name: string) => Promise<void>;
  onClose: () => void;
}) {
  const [name, setName] = useState(current);
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    await onSave(name.trim());
    onClose();
  };
  return (
    <SettingsDialog title="Edit Display Name" saving={saving} onSave={() => void save()} onClose={onClose}>
      <label className="settings-field">
        Display Name
        <input
          autoFocus
          value={name}
          placeholder="Enter your name"
          onChange={(e) => setName(e.target.value)}
          onKeyDown={enterSaves(saving, () => void save())}
        />
      </label>
    </SettingsDialog>
  );
}

/** `onSave` returns the error to show, or null once saved. */
export function UsernameDialog({
  current,
  onSave,
  onClose,
}: {
  current: string;
  onSave: (username: string) => Promise<string | null>;
  onClose: () => void;
}) {
  const [name, setName] = useState(current);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const save = async () => {
    const username = reduceUsername(name);
    if (!username) {
      setError(USERNAME_EMPTY);
      return;
    }
    if (username === current) {
      onClose();
      return;
    }
    setSaving(true);
    const failure = await onSave(username);
    setSaving(false);
    if (failure) setError(failure);
    else onClose();
  };
  return (
    <SettingsDialog title="Edit Username" saving={saving} onSave={() => void save()} onClose={onClose}>
      <label className="settings-field">
        Username
        <span className="settings-handle">
          <span aria-hidden>@</span>
          <input
            autoFocus
            value={name}
            placeholder="username"
            autoCapitalize="none"
            spellCheck={false}
            onChange={(e) => {
              setName(reduceUsername(e.target.value));
              setError(null);
            }}
            onKeyDown={enterSaves(saving, () => void save())}
          />
        </span>
      </label>
      {error ? <p className="settings-field-error">{error}</p> : <p className="settings-field-hint">{USERNAME_HINT}</p>}
    </SettingsDialog>
  );
}
