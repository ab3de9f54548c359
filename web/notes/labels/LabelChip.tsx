// A label's name in its colour on a 12 % tint of it.
import "./labels.css";
import { chipText, chipTint, labelHex } from "../../common/ui/labelPalette";

export function LabelChip({ name, color, dot = false }: { name: string; color: string | null; dot?: boolean }) {
  return (
    <span className="label-chip" style={{ background: chipTint(color), color: chipText(color) }}>
      {dot && <span className="label-dot" style={{ background: labelHex(color) }} />}
      <span className="label-chip-name">{name}</span>
    </span>
  );
}
