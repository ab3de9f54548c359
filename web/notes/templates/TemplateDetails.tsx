// What a template holds: its meeting context and its sections.
import { createElement } from "react";
import { formatShortDateWithYear } from "../../common/text/formats";
import { templateIcon } from "./templateCategories";
import { parseTemplateSections } from "./templateHelpers";
import type { SummaryTemplate } from "./types";

export const ADAPTIVE_SHORT = "Adaptive — Nemba will choose the best structure based on the content.";
export const ADAPTIVE_LONG = "Adaptive template — Nemba will choose the best structure based on the recording content.";

export function TemplateIcon({ template, size = 18 }: { template: SummaryTemplate; size?: number }) {
  return (
    <span className="template-icon" aria-hidden>
      {createElement(templateIcon(template), { size })}
    </span>
  );
}

export const createdDate = (template: SummaryTemplate) => formatShortDateWithYear(new Date(template.created_at));

export function TemplateDetails({ template, adaptiveText }: { template: SummaryTemplate; adaptiveText: string }) {
  const sections = parseTemplateSections(template.sections);
  return (
    <>
      {template.context && (
        <div>
          <p className="sheet-section-title">Meeting Context</p>
          <p className="template-context">{template.context}</p>
        </div>
      )}
      {sections.length > 0 ? (
        <div>
          <p className="sheet-section-title">Sections ({sections.length})</p>
          <ol className="template-section-list">
            {sections.map((s, i) => (
              <li key={i}>
                <span className="template-section-title">{s.title}</span>
                {s.description && <span className="template-muted">{s.description}</span>}
              </li>
            ))}
          </ol>
        </div>
      ) : (
        <p className="template-muted">{adaptiveText}</p>
      )}
    </>
  );
}
