// The sidebar: brand, the six navigation items and the account footer.
import {
  CheckCircle2,
  Home,
  LayoutTemplate,
  LogOut,
  type LucideIcon,
  Settings,
  Share2,
  Sparkles,
  X,
} from "lucide-react";
import { useRef } from "react";
import { Link, NavLink } from "react-router";
import { useAuth } from "../common/session/AuthProvider";
import { IconButton } from "../common/ui/IconButton";
import { useModalLayer } from "../common/ui/useModalLayer";

interface NavItem {
  label: string;
  to: string;
  icon: LucideIcon;
}

const NAV_ITEMS: readonly NavItem[] = [
  { label: "Home", to: "/", icon: Home },
  { label: "Shared with Me", to: "/shared", icon: Share2 },
  { label: "Ask Nemba", to: "/chat", icon: Sparkles },
  { label: "Actions", to: "/actions", icon: CheckCircle2 },
  { label: "Templates", to: "/templates", icon: LayoutTemplate },
  { label: "Settings", to: "/settings", icon: Settings },
];

export interface SidebarProps {
  asDrawer?: boolean;
  open?: boolean;
  onClose?: () => void;
}

export function Sidebar({ asDrawer = false, open = false, onClose }: SidebarProps) {
  const { user, signOut } = useAuth();
  // Open, the drawer holds the keyboard: focus on its first entry, Tab kept
  // inside, Escape closes it and gives focus back to the menu button.
  const panel = useRef<HTMLDivElement>(null);
  useModalLayer(panel, { active: asDrawer && open, onEscape: onClose });
  const choose = () => {
    if (asDrawer) onClose?.();
  };

  const column = (
    <nav className="sidebar" aria-label="Main">
      <div className="sidebar-header drag-region" data-drag-region>
        <Link to="/" className="brand" onClick={choose}>
          <img src="/logo.png" alt="" width={24} height={24} />
          <span>Nemba</span>
        </Link>
        {asDrawer && (
          <IconButton className="icon-button" label="Close menu" onClick={onClose}>
            <X size={18} />
          </IconButton>
        )}
      </div>
      <ul className="nav-list">
        {NAV_ITEMS.map(({ label, to, icon: Icon }) => (
          <li key={to}>
            <NavLink
              to={to}
              end={to === "/"}
              className={({ isActive }) => `nav-item${isActive ? " active" : ""}`}
              onClick={choose}
            >
              <Icon size={18} aria-hidden />
              <span>{label}</span>
            </NavLink>
          </li>
        ))}
      </ul>
      <div className="sidebar-footer">
        {user?.email && (
          <div className="sidebar-email" title={user.email}>
            {user.email}
          </div>
        )}
        <button
          type="button"
          className="nav-item logout"
          onClick={() => {
            choose();
            void signOut();
          }}
        >
          <LogOut size={18} aria-hidden />
          <span>Log Out</span>
        </button>
      </div>
    </nav>
  );

  if (!asDrawer) return column;
  return (
    <div className={`drawer-layer${open ? " open" : ""}`} aria-hidden={!open}>
      <div className="drawer-backdrop" onClick={onClose} />
      <div className="drawer-panel" ref={panel} tabIndex={-1}>
        {column}
      </div>
    </div>
  );
}
