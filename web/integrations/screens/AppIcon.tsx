// A task app's or integration's icon from the backend's "icons" bucket. One
// without an address, or whose image does not load, shows the name's initial.
import { useState } from "react";
import { iconUrl } from "../taskApps";

export function AppIcon({ file, name }: { file?: string; name: string }) {
  const src = file ? iconUrl(file) : null;
  // The address that failed: a new address is tried again.
  const [failed, setFailed] = useState<string | null>(null);
  if (src && failed !== src) {
    return (
      <span className="integrations-icon">
        <img src={src} alt="" onError={() => setFailed(src)} />
      </span>
    );
  }
  return (
    <span className="integrations-icon integrations-icon-initial" aria-hidden>
      {name.trim().charAt(0).toUpperCase()}
    </span>
  );
}
