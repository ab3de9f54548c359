// The top bar: the menu button in the narrow layout; the recording button's
// place at the right stays empty until the recorder joins.
import { Menu } from "lucide-react";

export interface TopBarProps {
  showMenu: boolean;
  onMenuClick: () => void;
}

export function TopBar({ showMenu, onMenuClick }: TopBarProps) {
  return (
    <header className="top-bar drag-region" data-drag-region>
      {showMenu ? (
        <button type="button" className="icon-button" title="Open menu" aria-label="Open menu" onClick={onMenuClick}>
          <Menu size={18} />
        </button>
      ) : (
        <span className="icon-placeholder" />
      )}
      <div className="top-bar-actions" data-slot="recording" />
    </header>
  );
}
