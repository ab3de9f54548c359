// The empty-state block of a screen: a centred icon, a title and, mostly, a line below.
import "./emptyState.css";
import type { ReactNode } from "react";

export function EmptyState({
  icon,
  title,
  subtitle,
  children,
}: {
  icon: ReactNode;
  title: string;
  subtitle?: string;
  children?: ReactNode;
}) {
  return (
    <div className="empty-state">
      <div className="empty-state-icon" aria-hidden>
        {icon}
      </div>
      <p className="empty-state-title">{title}</p>
      {subtitle && <p className="empty-state-subtitle">{subtitle}</p>}
      {children}
    </div>
  );
}
