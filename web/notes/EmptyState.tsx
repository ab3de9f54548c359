// The empty-state block of the notes screens: a centred icon, a title and, mostly, a line below.
import "./notes.css";
import type { ReactNode } from "react";

export function EmptyState({ icon, title, subtitle, children }: { icon: ReactNode; title: string; subtitle?: string; children?: ReactNode }) {
  return (
    <div className="notes-empty">
      <div className="notes-empty-icon" aria-hidden>
        {icon}
      </div>
      <p className="notes-empty-title">{title}</p>
      {subtitle && <p className="notes-empty-subtitle">{subtitle}</p>}
      {children}
    </div>
  );
}
