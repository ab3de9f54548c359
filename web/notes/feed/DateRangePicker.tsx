// Picks the first and last day of the feed's custom date filter.
import "./feed.css";
import { ArrowRight, ChevronLeft, ChevronRight, X } from "lucide-react";
import { useState } from "react";
import { Modal } from "../../common/Modal";
import { startOfDay, type CustomDays } from "./dateWindows";
import { formatShortDateWithYear } from "../../common/formats";

const WEEKDAYS = ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"];

/** The range after a click on a day. */
export function pickDay(range: CustomDays, day: Date): CustomDays {
  const { start, end } = range;
  if (!start || end) return { start: day, end: null };
  if (day < start) return { start: day, end: start };
  return { start, end: day };
}

const sameDay = (a: Date | null, b: Date) => a !== null && a.getTime() === b.getTime();

export interface DateRangePickerProps {
  initial: CustomDays;
  /** The range after a click on a day; the feed's rule by default. */
  pick?: (range: CustomDays, day: Date) => CustomDays;
  /** Whether days after today may be chosen (the feed's may not). */
  allowFuture?: boolean;
  onApply: (range: { start: Date; end: Date }) => void;
  onClose: () => void;
}

export function DateRangePicker({ initial, pick = pickDay, allowFuture = false, onApply, onClose }: DateRangePickerProps) {
  const today = startOfDay(new Date());
  const [range, setRange] = useState<CustomDays>(initial);
  const [month, setMonth] = useState(() => new Date(today.getFullYear(), today.getMonth(), 1));
  const daysInMonth = new Date(month.getFullYear(), month.getMonth() + 1, 0).getDate();
  const days = Array.from({ length: daysInMonth }, (_, i) => new Date(month.getFullYear(), month.getMonth(), i + 1));
  const shift = (by: number) => setMonth((m) => new Date(m.getFullYear(), m.getMonth() + by, 1));
  const { start, end } = range;

  return (
    <Modal label="Select Date Range" onClose={onClose} className="feed-range">
      <div className="feed-dialog-head">
        <h2>Select Date Range</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
          <X size={16} />
        </button>
      </div>
      <div className="feed-range-ends">
        <div>
          <span className="feed-range-caption">From</span>
          <span>{start ? formatShortDateWithYear(start) : "Select start"}</span>
        </div>
        <ArrowRight size={14} aria-label="→" />
        <div>
          <span className="feed-range-caption">To</span>
          <span>{end ? formatShortDateWithYear(end) : "Select end"}</span>
        </div>
      </div>
      <div className="feed-range-month">
        <button type="button" className="icon-button" aria-label="Previous month" onClick={() => shift(-1)}>
          <ChevronLeft size={16} />
        </button>
        <span>{month.toLocaleDateString(undefined, { month: "long", year: "numeric" })}</span>
        <button type="button" className="icon-button" aria-label="Next month" onClick={() => shift(1)}>
          <ChevronRight size={16} />
        </button>
      </div>
      <div className="feed-range-grid">
        {WEEKDAYS.map((name) => (
          <span key={name} className="feed-range-weekday">
            {name}
          </span>
        ))}
        {month.getDay() > 0 && <span style={{ gridColumn: `span ${month.getDay()}` }} />}
        {days.map((day) => {
          const ends = sameDay(start, day) || sameDay(end, day);
          const between = start && end && day > start && day < end;
          const classes = ["feed-range-day", ends && "chosen", between && "between", sameDay(today, day) && "today"].filter(Boolean).join(" ");
          return (
            <button
              key={day.getDate()}
              type="button"
              className={classes}
              disabled={!allowFuture && day > today}
              aria-label={formatShortDateWithYear(day)}
              aria-pressed={ends}
              onClick={() => setRange((r) => pick(r, day))}
            >
              {day.getDate()}
            </button>
          );
        })}
      </div>
      <div className="feed-dialog-actions">
        <button type="button" className="button secondary" onClick={() => setRange({ start: null, end: null })}>
          Clear
        </button>
        <button
          type="button"
          className="button primary"
          disabled={!start || !end}
          onClick={() => {
            if (start && end) onApply({ start, end });
            onClose();
          }}
        >
          Apply
        </button>
      </div>
    </Modal>
  );
}
