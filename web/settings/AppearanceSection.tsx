// The "Appearance" section: the theme, written through the theme provider.
import { Monitor, Moon, Sun } from "lucide-react";
import { useTheme } from "../common/ui/ThemeProvider";
import type { ThemeMode } from "../common/ui/themeMode";
import { Row, Section } from "./SettingsRows";

const THEMES: readonly { mode: ThemeMode; label: string; icon: typeof Sun }[] = [
  { mode: "light", label: "Light", icon: Sun },
  { mode: "system", label: "System", icon: Monitor },
  { mode: "dark", label: "Dark", icon: Moon },
];

export function AppearanceSection() {
  const { themeMode, setThemeMode } = useTheme();
  return (
    <Section title="Appearance">
      <Row
        title="Theme"
        line="Choose your preferred appearance"
        control={
          <div className="settings-segmented labelled" role="group" aria-label="Theme">
            {THEMES.map(({ mode, label, icon: Icon }) => (
              <button
                key={mode}
                type="button"
                aria-pressed={themeMode === mode}
                className={themeMode === mode ? "on" : undefined}
                onClick={() => void setThemeMode(mode)}
              >
                <Icon size={14} aria-hidden /> {label}
              </button>
            ))}
          </div>
        }
      />
    </Section>
  );
}
