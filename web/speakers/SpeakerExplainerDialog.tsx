// What a speaker profile is and what is kept of a voice.
import { AudioWaveform, type LucideIcon, Shield, Trash2, Users } from "lucide-react";
import { DialogActions } from "../common/ui/DialogActions";
import { DialogHeader } from "../common/ui/DialogHeader";
import { Modal } from "../common/ui/Modal";

const POINTS: readonly { icon: LucideIcon; title: string; text: string }[] = [
  {
    icon: AudioWaveform,
    title: "It's a voiceprint, not a recording",
    text: "A speaker profile is a set of numbers that captures the unique pattern of a voice — a bit like a fingerprint. It is not an audio clip, and your recordings can't be reconstructed or played back from it.",
  },
  {
    icon: Users,
    title: "Why we keep it",
    text: 'The voiceprint lets Nemba recognise the same person across recordings, so speakers are labelled automatically instead of you tagging "Speaker 1" every time.',
  },
  {
    icon: Trash2,
    title: "You're in control",
    text: "Removing a profile here stops Nemba from recognising that voice going forward. You can do this any time, for any profile — including your own.",
  },
  {
    icon: Shield,
    title: "Kept to your account",
    text: "Voiceprints are tied to your account and used only to label speakers in your own notes. They're never sold or used to identify you anywhere else.",
  },
];

export function SpeakerExplainerDialog({ onClose }: { onClose: () => void }) {
  return (
    <Modal label="About Speaker Profiles" onClose={onClose} className="speakers-explainer">
      <DialogHeader title="About Speaker Profiles" onClose={onClose} />
      <div className="speakers-explainer-body">
        <Users size={28} className="speakers-explainer-icon" />
        <h3>How voice recognition works</h3>
        <p className="speakers-muted">
          Short version: Nemba stores a mathematical voiceprint, never a copy of anyone's voice.
        </p>
        <ul className="speakers-points">
          {POINTS.map(({ icon: Icon, title, text }) => (
            <li key={title}>
              <Icon size={18} />
              <div>
                <strong>{title}</strong>
                <p>{text}</p>
              </div>
            </li>
          ))}
        </ul>
      </div>
      <DialogActions onConfirm={onClose} confirmLabel="Done" />
    </Modal>
  );
}
