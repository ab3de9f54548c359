// The building blocks of the Settings screen: sections, rows and link rows.
import { ChevronRight, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";

export function Section({ title, danger = false, children }: { title: string; danger?: boolean; children: ReactNode }) {
  return (
    <section className={danger ? "settings-section danger" : "settings-section"} aria-label={title}>
      <h2>{title}</h2>
      <div className="settings-card">{children}</div>
    </section>
  );
}

export interface RowProps {
  icon?: LucideIcon;
  title: ReactNode;
  line?: ReactNode;
  control?: ReactNode;
  below?: ReactNode;
  dimmed?: boolean;
  onClick?: () => void;
}

function RowBody({ icon: Icon, title, line, control }: Pick<RowProps, "icon" | "title" | "line" | "control">) {
  return (
    <>
      {Icon && (
        <span className="settings-row-icon" aria-hidden>
          <Icon size={16} />
        </span>
      )}
      <span className="settings-row-text">
        <span className="settings-row-title">{title}</span>
        {line && <span className="settings-row-line">{line}</span>}
      </span>
      {control}
    </>
  );
}

/** A row; with `onClick` the whole row is one button. */
export function Row({ icon, title, line, control, below, dimmed = false, onClick }: RowProps) {
  const className = `settings-row${dimmed ? " dimmed" : ""}`;
  return (
    <div className="settings-row-block">
      {onClick ? (
        <button type="button" className={`${className} clickable`} onClick={onClick}>
          <RowBody icon={icon} title={title} line={line} control={control} />
        </button>
      ) : (
        <div className={className}>
          <RowBody icon={icon} title={title} line={line} control={control} />
        </div>
      )}
      {below}
    </div>
  );
}

/** A row that opens another screen. */
export function LinkRow({ icon, title, line, to }: { icon: LucideIcon; title: string; line: string; to: string }) {
  return (
    <div className="settings-row-block">
      <Link to={to} className="settings-row clickable">
        <RowBody
          icon={icon}
          title={title}
          line={line}
          control={<ChevronRight size={16} className="settings-chevron" aria-hidden />}
        />
      </Link>
    </div>
  );
}
