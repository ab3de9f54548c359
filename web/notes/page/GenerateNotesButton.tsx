// "Generate Notes" for a note still waiting to be processed, on the Recall
// and the Capture tab alike.
import { Loader2, Sparkles } from "lucide-react";

export function GenerateNotesButton({ processing, onProcess }: { processing: boolean; onProcess: () => void }) {
  return (
    <button type="button" className="button primary" disabled={processing} onClick={onProcess}>
      {processing ? <Loader2 size={14} className="spin" /> : <Sparkles size={14} />} Generate Notes
    </button>
  );
}
