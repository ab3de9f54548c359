// Picks the first and last day of a custom date filter.
import "./dateRangePicker.css";
import { ArrowRight, ChevronLeft, ChevronRight } from "lucide-react";
import { useState } from "react";
import { type CustomDays, startOfDay } from "../text/dateWindows";
import { formatShortDateWithYear } from "../text/formats";
import { DialogActions } from "./DialogActions";
import { DialogHeader } from "./DialogHeader";
import { IconButton } from "./IconButton";
import { Modal } from "./Modal";

const WEEKDAYS = ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"];

/** The range after a click on a day: the first click starts it, the next ends it (the earlier day first), the one after starts another. */
function pickDay(range: CustomDays, day: Date): CustomDays {
  const { start, end } = range;
  if (!start || end) return { start: day, end: null };
  if (day < start) return { start: day, end: start };
  return { start, end: day };
}

const sameDay = (a: Date | null, b: Date) => a !== null && a.getTime() === b.getTime();

export interface DateRangePickerProps {
  initial: CustomDays;
  /** The range after a click on a day; `pickDay` by default. */
  pick?: (range: CustomDays, day: Date) => CustomDays;
  /** Whether days after today may be chosen. */
  allowFuture?: boolean;
  onApply: (range: { start: Date; end: Date }) => void;
  onClose: () => void;
}

export function DateRangePicker({
  initial,
  pick = pickDay,
  allowFuture = false,
  onApply,
  onClose,
}: DateRangePickerProps) {
  const today = startOfDay(new Date());
  const [range, setRange] = useState<CustomDays>(initial);
  const [month, setMonth] = useState(() => new Date(today.getFullYear(), today.getMonth(), 1));
  const daysInMonth = new Date(month.getFullYear(), month.getMonth() + 1, 0).getDate();
  const days = Array.from({ length: daysInMonth }, (_, i) => new Date(month.getFullYear(), month.getMonth(), i + 1));
  const shift = (by: number) => setMonth((m) => new Date(m.getFullYear(), m.getMonth() + by, 1));
  const { start, end } = range;

  return (
    <Modal label="Select Date Range" onClose={onClose} className="date-range">
      <DialogHeader title="Select Date Range" onClose={onClose} />
      <div className="date-range-ends">
        <div>
          <span className="date-range-caption">From</span>
          <span>{start ? formatShortDateWithYear(start) : "Select start"}</span>
        </div>
        <ArrowRight size={14} aria-label="→" />
        <div>
          <span className="date-range-caption">To</span>
          <span>{end ? formatShortDateWithYear(end) : "Select end"}</span>
        </div>
      </div>
      <div className="date-range-month">
        <IconButton className="icon-button" label="Previous month" onClick={() => shift(-1)}>
          <ChevronLeft size={16} />
        </IconButton>
        <span>{month.toLocaleDateString(undefined, { month: "long", year: "numeric" })}</span>
        <IconButton className="icon-button" label="Next month" onClick={() => shift(1)}>
          <ChevronRight size={16} />
        </IconButton>
      </div>
      <div className="date-range-grid">
        {WEEKDAYS.map((name) => (
          <span key={name} className="date-range-weekday">
            {name}
          </span>
        ))}
        {month.getDay() > 0 && <span style={{ gridColumn: `span ${month.getDay()}` }} />}
        {days.map((day) => {
          const ends = sameDay(start, day) || sameDay(end, day);
          const between = start && end && day > start && day < end;
          const classes = ["date-range-day", ends && "chosen", between && "between", sameDay(today, day) && "today"]
            .filter(Boolean)
            .join(" ");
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
      <DialogActions
        onCancel={() => setRange({ start: null, end: null })}
        cancelLabel="Clear"
        onConfirm={() => {
          if (start && end) onApply({ start, end });
          onClose();
        }}
        confirmLabel="Apply"
        confirmDisabled={!start || !end}
      />
    </Modal>
  );
}
