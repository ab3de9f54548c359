// The header both support screens share: "Back" one step in the history, and
// the screen's own actions at the right.
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";

export function SupportHeader({ children }: { children: ReactNode }) {
  const navigate = useNavigate();
  return (
    <div className="support-header">
      <button type="button" className="support-back" onClick={() => navigate(-1)}>
        <ArrowLeft size={16} aria-hidden /> Back
      </button>
      {children}
    </div>
  );
}
