// The developer screens' "View full docs".
import { BookOpen } from "lucide-react";
import { openOutside } from "../common/ui/openOutside";

export function ViewDocsButton({ url }: { url: string }) {
  return (
    <button type="button" className="button secondary developers-docs" onClick={() => openOutside(url)}>
      <BookOpen size={14} /> View full docs
    </button>
  );
}
