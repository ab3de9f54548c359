// The back button of the developer screens and their "View full docs".
import { ArrowLeft, BookOpen } from "lucide-react";
import { useNavigate } from "react-router";
import { openOutside } from "../common/openOutside";

export function BackToSettings() {
  const navigate = useNavigate();
  return (
    <button type="button" className="developers-back" aria-label="Back" onClick={() => void navigate("/settings")}>
      <ArrowLeft size={16} /> Settings
    </button>
  );
}

export function ViewDocsButton({ url }: { url: string }) {
  return (
    <button type="button" className="button secondary developers-docs" onClick={() => openOutside(url)}>
      <BookOpen size={14} /> View full docs
    </button>
  );
}
