// The searchable list of labels with a round check box each, shared by the
// label picker and the label filter.
import { Check, Tag } from "lucide-react";
import type { ReactNode } from "react";
import { circleTint, labelHex } from "../../common/ui/labelPalette";
import { SearchField } from "../../common/ui/SearchField";
import type { Label } from "./labelsApi";

/** The labels whose names contain the trimmed text, ignoring case. */
export function matchingLabels(labels: readonly Label[], search: string): Label[] {
  const needle = search.trim().toLowerCase();
  return needle ? labels.filter((label) => label.name.toLowerCase().includes(needle)) : [...labels];
}

export function LabelSearchBox({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  return (
    <SearchField
      className="label-search"
      label="Search labels"
      placeholder="Search labels"
      value={value}
      onChange={onChange}
    />
  );
}

export function LabelCircle({ color }: { color: string | null }) {
  return (
    <span className="label-circle" style={{ background: circleTint(color), color: labelHex(color) }}>
      <Tag size={14} />
    </span>
  );
}

export interface LabelChoiceListProps {
  labels: readonly Label[];
  selected: ReadonlySet<string>;
  onToggle: (id: string) => void;
  /** Shown instead of the rows when none are left. */
  empty: ReactNode;
}

export function LabelChoiceList({ labels, selected, onToggle, empty }: LabelChoiceListProps) {
  if (labels.length === 0) return <>{empty}</>;
  return (
    <ul className="label-choices">
      {labels.map((label) => {
        const on = selected.has(label.id);
        return (
          <li key={label.id}>
            <button
              type="button"
              className="label-choice"
              role="checkbox"
              aria-checked={on}
              onClick={() => onToggle(label.id)}
            >
              <LabelCircle color={label.color} />
              <span className="label-choice-name">{label.name}</span>
              <span className={`label-check${on ? " on" : ""}`} aria-hidden>
                {on && <Check size={12} />}
              </span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

export function LabelsEmpty({ title, text }: { title: string; text: string }) {
  return (
    <div className="label-empty">
      <p className="label-empty-title">{title}</p>
      <p className="label-empty-text">{text}</p>
    </div>
  );
}

/** A set with the id added or taken out. */
export function toggled(set: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(set);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

export const sameSet = (a: ReadonlySet<string>, b: ReadonlySet<string>) =>
  a.size === b.size && [...a].every((id) => b.has(id));
