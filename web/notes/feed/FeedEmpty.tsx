// What the feed says when it has nothing to show: no match for the filters,
// an empty archive, or no notes yet.
import { Archive, FileText, SearchX } from "lucide-react";
import type { ReactNode } from "react";
import { EmptyState } from "../../common/ui/EmptyState";

interface FeedEmptyProps {
  filtered: boolean;
  archived: boolean;
  onClear: () => void;
  onStart: () => void;
  onBack: () => void;
}

interface Saying {
  icon: ReactNode;
  title: string;
  subtitle: string;
  action: string;
  primary?: boolean;
  onAction: (props: FeedEmptyProps) => () => void;
}

const FILTERED: Saying = {
  icon: <SearchX size={22} />,
  title: "No matching notes",
  subtitle: "Try a different search term or date range",
  action: "Clear Filters",
  onAction: (props) => props.onClear,
};
const ARCHIVED: Saying = {
  icon: <Archive size={22} />,
  title: "Nothing archived",
  subtitle: "Notes you archive are kept here, out of your main feed",
  action: "Back to notes",
  onAction: (props) => props.onBack,
};
const NO_NOTES: Saying = {
  icon: <FileText size={22} />,
  title: "No notes yet",
  subtitle: "Record a meeting or capture a quick note to get started",
  action: "Start",
  primary: true,
  onAction: (props) => props.onStart,
};

export function FeedEmpty(props: FeedEmptyProps) {
  const saying = props.filtered ? FILTERED : props.archived ? ARCHIVED : NO_NOTES;
  return (
    <EmptyState icon={saying.icon} title={saying.title} subtitle={saying.subtitle}>
      <button
        type="button"
        className={`button ${saying.primary ? "primary" : "secondary"}`}
        onClick={saying.onAction(props)}
      >
        {saying.action}
      </button>
    </EmptyState>
  );
}
