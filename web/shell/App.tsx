import { useEffect, useState } from "react";
import { app, isDesktopShell } from "./native";

// Placeholder page until the web shell lands: it proves the bridge works.
export function App() {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!isDesktopShell()) return;
    app.version().then(setVersion, () => setVersion(null));
  }, []);
  return (
    <main>
      <h1>Nemba</h1>
      <p data-testid="shell-version">{version ?? ""}</p>
    </main>
  );
}
