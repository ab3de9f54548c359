// The output-language picker: a pill that opens the list of languages.
import { Check, ChevronDown, Languages } from "lucide-react";
import { useRef, useState } from "react";
import { useOutsideClick } from "../common/useOutsideClick";
import { OUTPUT_LANGUAGES, outputLanguageOf } from "./outputLanguages";

export interface OutputLanguagePickerProps {
  value: string;
  onChange: (code: string) => void;
  disabled?: boolean;
  /** A smaller pill whose list opens upwards. */
  compact?: boolean;
  className?: string;
}

export function OutputLanguagePicker({
  value,
  onChange,
  disabled = false,
  compact = false,
  className = "",
}: OutputLanguagePickerProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const current = outputLanguageOf(value);

  useOutsideClick(root, open, () => setOpen(false));

  return (
    <div ref={root} className={`language-picker${compact ? " compact" : ""} ${className}`.trim()}>
      <button
        type="button"
        className="language-picker-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={`Output language: ${current.label}`}
        disabled={disabled}
        onClick={() => setOpen((was) => !was)}
      >
        <Languages size={compact ? 12 : 14} aria-hidden />
        <span className="language-picker-label">{current.label}</span>
        <ChevronDown size={compact ? 12 : 14} aria-hidden />
      </button>
      {open && (
        <ul className="language-picker-list" role="listbox" aria-label="Output language">
          {OUTPUT_LANGUAGES.map((language) => {
            const chosen = language.code === current.code;
            return (
              <li key={language.code} role="option" aria-selected={chosen}>
                <button
                  type="button"
                  onClick={() => {
                    onChange(language.code);
                    setOpen(false);
                  }}
                >
                  <span className="language-picker-text">
                    <span>{language.label}</span>
                    {language.hint && <small>{language.hint}</small>}
                  </span>
                  {chosen && <Check size={14} aria-hidden />}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
