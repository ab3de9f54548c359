// The output-language picker: a pill that opens the list of languages. The
// list is laid over the window (a card around the pill would clip it) and
// placed inside the window, again as the window or the page moves.
import { Check, ChevronDown, Languages } from "lucide-react";
import { type RefObject, useLayoutEffect, useRef, useState } from "react";
import { useOutsideClick } from "../common/ui/useOutsideClick";
import { listPlacement } from "./listPlacement";
import { OUTPUT_LANGUAGES, outputLanguageOf } from "./outputLanguages";

const LIST_MAX_PX = 400;

function usePlacedList(open: boolean, anchor: RefObject<HTMLElement | null>, preferAbove: boolean) {
  const list = useRef<HTMLUListElement>(null);
  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const button = anchor.current?.getBoundingClientRect();
      const element = list.current;
      if (!button || !element) return;
      const wanted = { width: element.offsetWidth, height: Math.min(LIST_MAX_PX, element.scrollHeight) };
      const { top, left, maxHeight } = listPlacement(
        button,
        { width: window.innerWidth, height: window.innerHeight },
        wanted,
        preferAbove,
      );
      Object.assign(element.style, {
        top: `${top}px`,
        left: `${left}px`,
        maxHeight: `${Math.min(LIST_MAX_PX, maxHeight)}px`,
      });
    };
    place();
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [open, anchor, preferAbove]);
  return list;
}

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
  const button = useRef<HTMLButtonElement>(null);
  const list = usePlacedList(open, button, compact);
  const current = outputLanguageOf(value);

  useOutsideClick(root, open, () => setOpen(false));

  return (
    <div ref={root} className={`language-picker${compact ? " compact" : ""} ${className}`.trim()}>
      <button
        ref={button}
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
        <ul ref={list} className="language-picker-list" role="listbox" aria-label="Output language">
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
