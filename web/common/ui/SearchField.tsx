// A search box: the magnifier, then the text. As a search input it has the
// browser's clear button, and Escape empties it.
import "./searchField.css";
import { Search } from "lucide-react";

export interface SearchFieldProps {
  /** Its spoken name. */
  label: string;
  placeholder: string;
  value: string;
  onChange: (text: string) => void;
  autoFocus?: boolean;
  /** The place's own class: the field's width and spacing there. */
  className?: string;
}

export function SearchField({ label, placeholder, value, onChange, autoFocus = false, className }: SearchFieldProps) {
  return (
    <label className={className ? `search-field ${className}` : "search-field"}>
      <Search size={14} aria-hidden />
      <input
        type="search"
        placeholder={placeholder}
        aria-label={label}
        value={value}
        autoFocus={autoFocus}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
