// A read-only view of the template a summary was written from.
import { Star } from "lucide-react";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";
import { ADAPTIVE_SHORT, createdDate, TemplateDetails, TemplateIcon } from "./TemplateDetails";
import { categoryLabel } from "./templateCategories";
import type { SummaryTemplate } from "./types";
import "./sheet.css";
import "./templates.css";

export interface TemplateViewerProps {
  template: SummaryTemplate;
  isDefault: boolean;
  isStarred: boolean;
  onClose: () => void;
}

export function TemplateViewer({ template, isDefault, isStarred, onClose }: TemplateViewerProps) {
  return (
    <Modal label={template.name} onClose={onClose} className="template-viewer">
      <DialogHeader
        title={
          <>
            {template.name}
            {isDefault && <span className="template-muted"> Default</span>}
            {isStarred && <Star size={12} className="template-star-mark" aria-label="Starred" />}
          </>
        }
        subtitle={categoryLabel(template.category)}
        onClose={onClose}
        before={<TemplateIcon template={template} />}
      />
      <div className="sheet-body">
        <div className="chip-row">
          {isDefault && <span className="badge">Default</span>}
          {isStarred && <span className="badge">Starred</span>}
          <span className="badge">{categoryLabel(template.category)}</span>
          <span className="badge">{template.user_id ? "Custom" : "Built-in"}</span>
        </div>
        <TemplateDetails template={template} adaptiveText={ADAPTIVE_SHORT} />
        <p className="template-muted">Created {createdDate(template)}</p>
      </div>
    </Modal>
  );
}
