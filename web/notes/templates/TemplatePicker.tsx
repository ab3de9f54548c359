// Chooses a template to summarise a note with: the list, one template's
// details with its Generate button, and a form to create a new template.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, Plus, Star } from "lucide-react";
import { useMemo, useState } from "react";
import { dataOf } from "../../common/server/serverState";
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";
import { useEscape } from "../../common/ui/useEscape";
import { TemplateFilters, useTemplateBrowse } from "./TemplateBrowse";
import { ADAPTIVE_SHORT, TemplateDetails, TemplateIcon } from "./TemplateDetails";
import { TemplateFormFields } from "./TemplateFormFields";
import { categoryLabel } from "./templateCategories";
import { describeTemplate } from "./templateHelpers";
import { createTemplate, emptyTemplateForm, type TemplateForm, templateKeys } from "./templatesApi";
import type { SummaryTemplate } from "./types";
import "./sheet.css";
import "./templates.css";
import { IconButton } from "../../common/ui/IconButton";

export interface TemplatePickerProps {
  userId: string | null;
  /** Already in the order to show: the default, the starred, the rest. */
  templates: readonly SummaryTemplate[];
  defaultTemplateId: string | null;
  starredIds: readonly string[];
  selectedTemplate: SummaryTemplate | null;
  generatingTemplateId: string | null;
  onSelectTemplate: (template: SummaryTemplate | null) => void;
  onGenerate: (templateId: string) => void;
  onToggleStar: (templateId: string) => void;
  onSetDefault: (templateId: string) => void;
  onClose: () => void;
}

export function TemplatePicker(props: TemplatePickerProps) {
  const {
    userId,
    templates,
    defaultTemplateId,
    starredIds,
    selectedTemplate,
    generatingTemplateId,
    onSelectTemplate,
    onClose,
  } = props;
  const prefs = useMemo(() => ({ defaultTemplateId, starredIds: [...starredIds] }), [defaultTemplateId, starredIds]);
  const browse = useTemplateBrowse(templates, userId, prefs);
  const [form, setForm] = useState<TemplateForm | null>(null);
  const client = useQueryClient();
  const creation = useMutation({
    mutationFn: (made: { userId: string; form: TemplateForm }) => dataOf(createTemplate(made.userId, made.form)),
    // Listed at once, even where the list could not be read.
    onSuccess: (row, made) =>
      client.setQueryData<SummaryTemplate[]>(templateKeys.list(made.userId), (kept = []) =>
        kept.some((t) => t.id === row.id) ? kept : [...kept, row],
      ),
  });
  const saving = creation.isPending;

  const creating = form !== null;
  useEscape(creating || selectedTemplate !== null, () => (creating ? setForm(null) : onSelectTemplate(null)));

  const create = async () => {
    if (!form || !userId || !form.name.trim() || saving) return;
    let row: SummaryTemplate;
    try {
      row = await creation.mutateAsync({ userId, form });
    } catch (error) {
      console.error("[templates] create failed:", error);
      return;
    }
    setForm(null);
    onSelectTemplate(row);
  };

  let content;
  if (form) {
    content = (
      <>
        <DialogHeader
          title="New Template"
          onClose={onClose}
          before={
            <IconButton className="icon-button" label="Back" onClick={() => setForm(null)}>
              <ArrowLeft size={16} />
            </IconButton>
          }
        />
        <div className="sheet-body">
          <TemplateFormFields form={form} onChange={setForm} />
        </div>
        <DialogActions
          onCancel={() => setForm(null)}
          onConfirm={() => void create()}
          confirmLabel="Create"
          busy={saving}
          confirmDisabled={!form.name.trim()}
        />
      </>
    );
  } else if (selectedTemplate) {
    const t = selectedTemplate;
    const isDefault = t.id === defaultTemplateId;
    const isStarred = starredIds.includes(t.id);
    const generating = generatingTemplateId === t.id;
    content = (
      <>
        <DialogHeader
          title={t.name}
          subtitle={categoryLabel(t.category)}
          before={
            <>
              <IconButton className="icon-button" label="Back" onClick={() => onSelectTemplate(null)}>
                <ArrowLeft size={16} />
              </IconButton>
              <TemplateIcon template={t} />
            </>
          }
        />
        <div className="sheet-body">
          <div className="chip-row">
            {isDefault && <span className="badge">Default</span>}
            {isStarred && <span className="badge">Starred</span>}
            <span className="badge">{t.user_id ? "Custom" : "Built-in"}</span>
          </div>
          <div className="chip-row">
            <button
              type="button"
              className={`button small ${isDefault ? "primary" : "secondary"}`}
              onClick={() => props.onSetDefault(t.id)}
            >
              {isDefault ? "Default" : "Set as Default"}
            </button>
            <button
              type="button"
              className={`button small secondary${isStarred ? " starred" : ""}`}
              onClick={() => props.onToggleStar(t.id)}
            >
              <Star size={14} /> {isStarred ? "Starred" : "Star"}
            </button>
          </div>
          <TemplateDetails template={t} adaptiveText={ADAPTIVE_SHORT} />
        </div>
        <DialogActions
          stacked
          onConfirm={() => props.onGenerate(t.id)}
          confirmLabel={generating ? "Generating..." : "Generate Summary"}
          busy={generating}
          confirmDisabled={generatingTemplateId !== null}
        />
      </>
    );
  } else {
    content = (
      <>
        <DialogHeader
          title="Select a Template"
          onClose={onClose}
          actions={
            <button type="button" className="button secondary small" onClick={() => setForm(emptyTemplateForm())}>
              <Plus size={14} /> New
            </button>
          }
        />
        <TemplateFilters browse={browse} autoFocus />
        <div className="sheet-body">
          {browse.shown.length === 0 ? (
            <p className="template-muted template-none">No templates found</p>
          ) : (
            <div className="template-picker-list">
              {browse.shown.map((t) => (
                <button type="button" key={t.id} className="template-picker-row" onClick={() => onSelectTemplate(t)}>
                  <TemplateIcon template={t} />
                  <span className="template-row-text">
                    <span className="template-row-name">
                      {t.name}
                      {t.id === defaultTemplateId && <span className="badge">Default</span>}
                      {starredIds.includes(t.id) && (
                        <Star size={12} className="template-star-mark" aria-label="Starred" />
                      )}
                    </span>
                    <span className="template-muted">
                      {categoryLabel(t.category)} · {describeTemplate(t)}
                    </span>
                  </span>
                </button>
              ))}
            </div>
          )}
        </div>
      </>
    );
  }

  return (
    <Modal
      label="Select a Template"
      namedByTitle={false}
      onClose={() => (creating ? setForm(null) : onClose())}
      escapeHeld={creating || selectedTemplate !== null}
      className="template-picker"
    >
      {content}
    </Modal>
  );
}
