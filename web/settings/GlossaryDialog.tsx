// The transcription glossary: names and jargon that new recordings should spell right.
import { BookOpen } from "lucide-react";
import { useState } from "react";
import { SettingsDialog } from "./SettingsDialog";

const GLOSSARY_LIMIT = 600;

export function GlossaryDialog({
  current,
  onSave,
  onClose,
}: {
  current: string;
  onSave: (text: string) => Promise<void>;
  onClose: () => void;
}) {
  const [text, setText] = useState(current.slice(0, GLOSSARY_LIMIT));
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    await onSave(text.trim().slice(0, GLOSSARY_LIMIT));
    onClose();
  };
  return (
    <SettingsDialog title="Glossary" icon={BookOpen} saving={saving} onSave={() => void save()} onClose={onClose}>
      <label className="settings-field">
        Custom terms
        <textarea
          autoFocus
          rows={4}
          value={text}
          placeholder="Nemba, Quietbrook Studio, Dr. Okafor"
          onChange={(e) => setText(e.target.value.slice(0, GLOSSARY_LIMIT))}
        />
      </label>
      <div className="settings-glossary-foot">
        <span>Names, products, and jargon — comma or space separated.</span>
        <span
          className={text.length >= GLOSSARY_LIMIT ? "settings-count full" : "settings-count"}
          data-testid="glossary-count"
        >
          {text.length}/{GLOSSARY_LIMIT}
        </span>
      </div>
      <p className="settings-field-hint">
        New recordings are transcribed with these terms in mind, so names and jargon come out spelled the way you
        expect. A short list works best.
      </p>
    </SettingsDialog>
  );
}
