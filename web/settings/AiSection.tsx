// The "AI & Summaries" section: the chat and summary models, the output
// language, the glossary with its dialog and the summary templates.
import { BookOpen, LayoutTemplate } from "lucide-react";
import { useState } from "react";
import { ModelPicker } from "../assistant";
import { GlossaryDialog } from "./GlossaryDialog";
import { OutputLanguagePicker } from "./OutputLanguagePicker";
import { LinkRow, Row, Section } from "./SettingsRows";
import type { ScreenSettings } from "./settingsRow";

const MODEL_ROWS = [
  { useCase: "chat", title: "Chat model", line: "Used for Ask Nemba conversations", field: "chatModel" },
  {
    useCase: "summary",
    title: "Summary model",
    line: "Used to generate note summaries from transcripts",
    field: "summaryModel",
  },
] as const;

export interface AiSectionProps {
  settings: Pick<ScreenSettings, "chatModel" | "summaryModel" | "summaryLanguage" | "vocabulary">;
  onChange: (fields: Partial<ScreenSettings>) => Promise<void>;
}

export function AiSection({ settings, onChange }: AiSectionProps) {
  const [glossaryOpen, setGlossaryOpen] = useState(false);
  return (
    <>
      <Section title="AI & Summaries">
        {MODEL_ROWS.map(({ useCase, title, line, field }) => (
          <Row
            key={useCase}
            title={title}
            line={line}
            control={
              <ModelPicker
                useCase={useCase}
                value={settings[field]}
                onChange={(id) => void onChange({ [field]: id })}
              />
            }
          />
        ))}
        <Row
          title="Output language"
          line="Used for summaries, note titles, and tasks. Chats follow your question's language."
          control={
            <OutputLanguagePicker
              value={settings.summaryLanguage}
              onChange={(code) => void onChange({ summaryLanguage: code })}
            />
          }
        />
        <Row
          icon={BookOpen}
          title="Glossary"
          line={settings.vocabulary ? "Custom terms" : "Names & jargon to spell correctly"}
          onClick={() => setGlossaryOpen(true)}
        />
        <LinkRow
          icon={LayoutTemplate}
          title="Summary templates"
          line="Customize how transcripts are summarized"
          to="/templates"
        />
      </Section>
      {glossaryOpen && (
        <GlossaryDialog
          current={settings.vocabulary}
          onClose={() => setGlossaryOpen(false)}
          onSave={(text) => onChange({ vocabulary: text })}
        />
      )}
    </>
  );
}
