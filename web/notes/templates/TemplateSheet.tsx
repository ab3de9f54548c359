// One template on the Templates screen: viewed, edited, or created.
import { ArrowLeft, LayoutTemplate, Pencil, Star, Trash2 } from "lucide-react";
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { IconButton } from "../../common/ui/IconButton";
import { Modal } from "../../common/ui/Modal";
import { useEscape } from "../../common/ui/useEscape";
import { ADAPTIVE_LONG, createdDate, TemplateDetails, TemplateIcon } from "./TemplateDetails";
import { TemplateFormFields } from "./TemplateFormFields";
import { categoryLabel } from "./templateCategories";
import { parseTemplateSections } from "./templateHelpers";
import type { TemplateForm } from "./templatesApi";
import type { SummaryTemplate } from "./types";

export type SheetMode = "view" | "edit" | "create";

export const formOf = (t: SummaryTemplate): TemplateForm => ({
  name: t.name,
  category: t.category,
  context: t.context ?? "",
  sections: parseTemplateSections(t.sections).map((s) => ({ title: s.title ?? "", description: s.description ?? "" })),
});

export interface TemplateSheetProps {
  /** The template shown; null while creating one. */
  template: SummaryTemplate | null;
  mode: SheetMode;
  form: TemplateForm;
  saving: boolean;
  own: boolean;
  isDefault: boolean;
  isStarred: boolean;
  onForm: (form: TemplateForm) => void;
  onMode: (mode: SheetMode) => void;
  onSave: () => void;
  onDelete: () => void;
  onToggleStar: () => void;
  onSetDefault: () => void;
  onClose: () => void;
  /** A confirmation over the sheet takes Escape meanwhile. */
  confirming?: boolean;
}

export function TemplateSheet(props: TemplateSheetProps) {
  const { template, mode, form, saving, own, isDefault, isStarred } = props;
  const editingExisting = mode === "edit" && template !== null;
  useEscape(editingExisting, () => props.onMode("view"));
  const heading = mode === "create" ? "New Template" : mode === "edit" ? "Edit Template" : (template?.name ?? "");
  return (
    <Modal
      label={heading}
      kind="panel"
      onClose={props.onClose}
      escapeHeld={editingExisting || Boolean(props.confirming)}
      className="template-sheet"
    >
      <DialogHeader
        title={heading}
        subtitle={mode === "view" && template && categoryLabel(template.category)}
        onClose={props.onClose}
        before={
          <>
            {editingExisting && (
              <IconButton className="icon-button" label="Back" onClick={() => props.onMode("view")}>
                <ArrowLeft size={16} />
              </IconButton>
            )}
            {template ? (
              <TemplateIcon template={template} />
            ) : (
              <span className="template-icon" aria-hidden>
                <LayoutTemplate size={18} />
              </span>
            )}
          </>
        }
      />
      {mode === "view" && template ? (
        <div className="sheet-body">
          <div className="chip-row">
            <button
              type="button"
              className={`button small ${isDefault ? "primary" : "secondary"}`}
              onClick={props.onSetDefault}
            >
              {isDefault ? "Default" : "Set as Default"}
            </button>
            <button
              type="button"
              className={`button small secondary${isStarred ? " starred" : ""}`}
              onClick={props.onToggleStar}
            >
              <Star size={14} /> {isStarred ? "Starred" : "Star"}
            </button>
            {own && (
              <>
                <button type="button" className="button small secondary" onClick={() => props.onMode("edit")}>
                  <Pencil size={14} /> Edit
                </button>
                <button type="button" className="button small secondary" onClick={props.onDelete}>
                  <Trash2 size={14} /> Delete
                </button>
              </>
            )}
          </div>
          <p className="template-muted">
            {categoryLabel(template.category)} · {own ? "My Templates" : "Recommended"}
          </p>
          <TemplateDetails template={template} adaptiveText={ADAPTIVE_LONG} />
          <p className="template-muted template-foot">
            <span>{own ? " My template" : " Recommended template"}</span>
            <span>Created {createdDate(template)}</span>
          </p>
        </div>
      ) : (
        <>
          <div className="sheet-body">
            <TemplateFormFields form={form} onChange={props.onForm} explainNoSections />
          </div>
          <DialogActions
            onCancel={() => (editingExisting ? props.onMode("view") : props.onClose())}
            onConfirm={props.onSave}
            confirmLabel={mode === "create" ? "Create" : "Save"}
            busy={saving}
            confirmDisabled={!form.name.trim()}
          />
        </>
      )}
    </Modal>
  );
}
