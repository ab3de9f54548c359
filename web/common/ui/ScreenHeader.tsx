// The head of a screen reached from another one: the back link (with the
// screen's own buttons at its right), the title and its lead line. Every such
// screen uses it inside a "screen-page", so they all sit at the same insets
// and go back the same way.
import "./screen.css";
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { Link, useNavigate } from "react-router";

export interface ScreenHeaderProps {
  /** Where the back link leads: a route, or "history" for one step back. */
  back: string;
  backLabel: string;
  /** The back link's accessible name, when it is not its text. */
  backName?: string;
  title: ReactNode;
  /** Beside the title: a button about the screen. */
  besideTitle?: ReactNode;
  lead?: ReactNode;
  /** At the right of the back link: the screen's own links and buttons. */
  actions?: ReactNode;
}

export const HISTORY_BACK = "history";

export function ScreenHeader({ back, backLabel, backName, title, besideTitle, lead, actions }: ScreenHeaderProps) {
  const navigate = useNavigate();
  const content = (
    <>
      <ArrowLeft size={16} aria-hidden /> {backLabel}
    </>
  );
  return (
    <header className="screen-header">
      <div className="screen-header-bar">
        {back === HISTORY_BACK ? (
          <button type="button" className="screen-back" aria-label={backName} onClick={() => void navigate(-1)}>
            {content}
          </button>
        ) : (
          <Link to={back} className="screen-back" aria-label={backName}>
            {content}
          </Link>
        )}
        {actions && <div className="screen-header-actions">{actions}</div>}
      </div>
      <div className="screen-title">
        <h1>{title}</h1>
        {besideTitle}
      </div>
      {lead && <p className="screen-lead">{lead}</p>}
    </header>
  );
}
