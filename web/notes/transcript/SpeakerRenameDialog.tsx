// Names a speaker: for this utterance or all of the speaker's, with the
// user's voice profiles and the names already used on the note to pick from.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";
import { loadVoiceProfiles, transcriptKeys } from "./transcriptApi";
import "../templates/sheet.css";

export interface SpeakerRenameDialogProps {
  currentName: string;
  allNames: readonly string[];
  onSave: (name: string, applyToAll: boolean) => void;
  onClose: () => void;
}

export function SpeakerRenameDialog({ currentName, allNames, onSave, onClose }: SpeakerRenameDialogProps) {
  const [name, setName] = useState(currentName);
  const [applyToAll, setApplyToAll] = useState(true);
  const profiles = useQuery({ queryKey: transcriptKeys.voiceProfiles(), queryFn: loadVoiceProfiles }).data ?? null;

  const trimmed = name.trim();
  const save = () => {
    if (trimmed) onSave(trimmed, applyToAll);
  };
  const recent = [...new Set(allNames)].filter((n) => n.trim() !== "" && n !== currentName);

  return (
    <Modal label="Name this speaker" onClose={onClose} className="speaker-dialog">
      <DialogHeader title="Name this speaker" onClose={onClose} />
      <input
        className="text-input"
        autoFocus
        value={name}
        placeholder={currentName || "Enter speaker name"}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") save();
        }}
      />
      {profiles === null && <p className="speaker-hint">Loading profiles...</p>}
      {profiles && profiles.length > 0 && (
        <div className="speaker-choices">
          <p className="speaker-choices-title">Your Profiles</p>
          <div className="chip-row">
            {profiles.map((p) => (
              <button
                type="button"
                key={p.id}
                className={`chip${p.display_name.trim() === trimmed ? " active" : ""}`}
                onClick={() => setName(p.display_name)}
              >
                {p.display_name}
                {p.match_count > 0 && <span className="chip-count">{p.match_count}</span>}
              </button>
            ))}
          </div>
        </div>
      )}
      {recent.length > 0 && (
        <div className="speaker-choices">
          <p className="speaker-choices-title">Recently used</p>
          <div className="chip-row">
            {recent.map((n) => (
              <button type="button" key={n} className={`chip${name === n ? " active" : ""}`} onClick={() => setName(n)}>
                {n}
              </button>
            ))}
          </div>
        </div>
      )}
      <div className="speaker-scope" role="radiogroup" aria-label="Apply to">
        <label className="speaker-scope-option">
          <input type="radio" name="speaker-scope" checked={!applyToAll} onChange={() => setApplyToAll(false)} />
          <span>Apply to this segment</span>
        </label>
        <label className="speaker-scope-option">
          <input type="radio" name="speaker-scope" checked={applyToAll} onChange={() => setApplyToAll(true)} />
          <span>
            Apply to all segments from this speaker
            <span className="speaker-scope-note">Notes will be updated according to the template.</span>
          </span>
        </label>
      </div>
      <DialogActions onCancel={onClose} onConfirm={save} confirmDisabled={!trimmed} />
    </Modal>
  );
}
