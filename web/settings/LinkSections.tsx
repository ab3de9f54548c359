// The sections that only lead to other screens, as a table of their links.
import { Bell, Calendar, Code, ListChecks, type LucideIcon, MessageSquare, Puzzle, Webhook } from "lucide-react";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { LinkRow, Section } from "./SettingsRows";

interface Link {
  icon: LucideIcon;
  title: string;
  line: string;
  to: string;
}

const LINKS = {
  Notifications: [
    { icon: Bell, title: "Notifications", line: "Calendar reminders and other alerts", to: "/settings/notifications" },
  ],
  Developers: [
    {
      icon: Code,
      title: "API Keys",
      line: "Create keys for the REST API, MCP, and CLI access",
      to: "/settings/developers",
    },
    {
      icon: Webhook,
      title: "Webhooks",
      line: "Get notified when notes are created, ready, or failed",
      to: "/settings/webhooks",
    },
  ],
  Connections: [
    { icon: Calendar, title: "Manage Calendars", line: "Connect Google and Outlook calendars", to: "/calendars" },
    { icon: ListChecks, title: "Task Management", line: DESKTOP_WORDS.taskAppsLine, to: "/reminders" },
    {
      icon: Puzzle,
      title: "Integrations",
      line: "Push summaries and notes to your favorite tools",
      to: "/integrations",
    },
  ],
  Support: [
    { icon: MessageSquare, title: "Help & Feedback", line: "Send feedback, report bugs, or get help", to: "/feedback" },
  ],
} satisfies Record<string, readonly Link[]>;

export function LinkSection({ title }: { title: keyof typeof LINKS }) {
  return (
    <Section title={title}>
      {LINKS[title].map((link) => (
        <LinkRow key={link.to} {...link} />
      ))}
    </Section>
  );
}
