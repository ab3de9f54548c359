// The shared switch look: a 48 by 28 pill with the "switch" role.
import "./notifications.css";

export interface SettingSwitchProps {
  label: string;
  checked: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
}

export function SettingSwitch({ label, checked, onChange, disabled = false }: SettingSwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      className={`setting-switch${checked ? " on" : ""}`}
      disabled={disabled}
      onClick={() => onChange(!checked)}
    >
      <span className="setting-switch-knob" />
    </button>
  );
}
