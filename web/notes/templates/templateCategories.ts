// The fixed categories of summary templates, in the order of every category
// list and filter, and the icon a template is shown with.
import {
  Briefcase,
  Code,
  Crown,
  FileText,
  GraduationCap,
  Handshake,
  HardHat,
  HeartPulse,
  type LucideIcon,
  Mic,
  Package,
  Phone,
  Scale,
  Sparkles,
  TrendingUp,
  UserSearch,
  Users,
} from "lucide-react";
import type { SummaryTemplate } from "./types";

export interface TemplateCategory {
  key: string;
  label: string;
  icon: LucideIcon;
}

export const templateCategories: readonly TemplateCategory[] = [
  { key: "general", label: "General", icon: FileText },
  { key: "consulting", label: "Consulting", icon: Handshake },
  { key: "interview", label: "Interview", icon: UserSearch },
  { key: "legal", label: "Legal", icon: Scale },
  { key: "medical", label: "Medical", icon: HeartPulse },
  { key: "meeting", label: "Meeting", icon: Users },
  { key: "sales", label: "Sales", icon: TrendingUp },
  { key: "speech", label: "Speech", icon: Mic },
  { key: "vc", label: "VC", icon: Briefcase },
  { key: "it_engineering", label: "IT & Engineering", icon: Code },
  { key: "education", label: "Education", icon: GraduationCap },
  { key: "construction", label: "Construction", icon: HardHat },
  { key: "call", label: "Call", icon: Phone },
  { key: "recruiting", label: "Recruiting", icon: UserSearch },
  { key: "product", label: "Product", icon: Package },
  { key: "leadership", label: "Leadership", icon: Crown },
];

const byKey = new Map(templateCategories.map((c) => [c.key, c]));

/** The category's label; a key outside the table is shown as it is. */
export function categoryLabel(key: string): string {
  return byKey.get(key)?.label ?? key;
}

export function templateIcon(template: Pick<SummaryTemplate, "name" | "category">): LucideIcon {
  if (template.name === "Adaptive Summary") return Sparkles;
  return byKey.get(template.category)?.icon ?? FileText;
}
