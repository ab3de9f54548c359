// The shared switch look: a 48 by 28 pill with the "switch" role.
export function SettingSwitch({ label, checked, onChange }: { label: string; checked: boolean; onChange: (next: boolean) => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      className={`setting-switch${checked ? " on" : ""}`}
      onClick={() => onChange(!checked)}
    >
      <span className="setting-switch-knob" />
    </button>
  );
}
