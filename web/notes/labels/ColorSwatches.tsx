// The eight colour swatches of the label forms, spoken by colour name.
import { Check } from "lucide-react";
import { LABEL_PALETTE, type LabelColorKey } from "../../common/ui/labelPalette";

export function ColorSwatches({ value, onChange }: { value: LabelColorKey; onChange: (key: LabelColorKey) => void }) {
  return (
    <div className="label-swatches" role="radiogroup" aria-label="Color">
      {LABEL_PALETTE.map(({ key, color, name }) => (
        <button
          key={key}
          type="button"
          role="radio"
          aria-checked={key === value}
          aria-label={name}
          className={`label-swatch${key === value ? " chosen" : ""}`}
          style={{ background: color, outlineColor: color }}
          onClick={() => onChange(key)}
        >
          {key === value && <Check size={12} color="#fff" />}
        </button>
      ))}
    </div>
  );
}
