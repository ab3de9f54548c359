// The eight label colours and the one rule every display of a label colour
// goes through.

export const LABEL_PALETTE = [
  { key: "red", color: "#EF4444", name: "Red" },
  { key: "orange", color: "#F59E0B", name: "Orange" },
  { key: "yellow", color: "#EAB308", name: "Yellow" },
  { key: "green", color: "#10B981", name: "Green" },
  { key: "teal", color: "#14B8A6", name: "Teal" },
  { key: "blue", color: "#3B82F6", name: "Blue" },
  { key: "purple", color: "#8B5CF6", name: "Purple" },
  { key: "gray", color: "#6B7280", name: "Gray" },
] as const;

export type LabelColorKey = (typeof LABEL_PALETTE)[number]["key"];

/** The colour a new label starts with. */
export const DEFAULT_LABEL_COLOR: LabelColorKey = "blue";

const byKey = new Map<string, (typeof LABEL_PALETTE)[number]>(LABEL_PALETTE.map((entry) => [entry.key, entry]));

/** A stored colour as a palette key: its lower-cased form when that is one, else "gray". */
export function normalizeLabelColor(stored: string | null | undefined): LabelColorKey {
  if (typeof stored !== "string") return "gray";
  return byKey.get(stored.toLowerCase())?.key ?? "gray";
}

/** The hex colour of a stored colour, normalised. */
export function labelHex(stored: string | null | undefined): string {
  return byKey.get(normalizeLabelColor(stored))!.color;
}

export function labelColorName(stored: string | null | undefined): string {
  return byKey.get(normalizeLabelColor(stored))!.name;
}

/** Behind icon circles in lists: the colour at 16 %. */
export const circleTint = (stored: string | null | undefined) => `${labelHex(stored)}29`;

/** A chip's text: the colour halfway to the theme's text colour, readable on its tint in either theme. */
export const chipText = (stored: string | null | undefined) => `color-mix(in srgb, ${labelHex(stored)} 50%, var(--fg))`;

/** Behind chips: the colour at 12 %. */
export const chipTint = (stored: string | null | undefined) => `${labelHex(stored)}1f`;
