// Chooses a template to summarise a note with: the list, one template's
// details with its Generate button, and a form to create a new template.
import { ArrowLeft, Loader2, Plus, Star, X } from "lucide-react";
import { useMemo, useState } from "react";
import { useEscape } from "../../common/useEscape";
import { Modal } from "../../common/Modal";
import { ADAPTIVE_SHORT, TemplateDetails, TemplateIcon } from "./TemplateDetails";
import { TemplateFormFields } from "./TemplateFormFields";
import { TemplateFilters, useTemplateBrowse } from "./TemplateBrowse";
import { categoryLabel } from "./templateCategories";
import { describeTemplate } from "./templateHelpers";
import { createTemplate, emptyTemplateForm, type TemplateForm } from "./templatesApi";
import type { SummaryTemplate } from "./types";
import "./sheet.css";
import "./templates.css";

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
  onTemplateCreated: (template: SummaryTemplate) => void;
  onClose: () => void;
}

export function TemplatePicker(props: TemplatePickerProps) {
  const { userId, templates, defaultTemplateId, starredIds, selectedTemplate, generatingTemplateId, onSelectTemplate, onClose } = props;
  const prefs = useMemo(() => ({ defaultTemplateId, starredIds: [...starredIds] }), [defaultTemplateId, starredIds]);
  const browse = useTemplateBrowse(templates, userId, prefs);
  const [form, setForm] = useState<TemplateForm | null>(null);
  const [saving, setSaving] = useState(false);

  const creating = form !== null;
  useEscape(creating || selectedTemplate !== null, () => (creating ? setForm(null) : onSelectTemplate(null)));

  const create = async () => {
    if (!form || !userId || !form.name.trim() || saving) return;
    setSaving(true);
    try {
      const row = await createTemplate(userId, form);
      props.onTemplateCreated(row);
      setForm(null);
      onSelectTemplate(row);
    } catch (error) {
      console.error("[templates] create failed:", error);
    } finally {
      setSaving(false);
    }
  };

  let content;
  if (form) {
    content = (
      <>
        <div className="sheet-header">
          <button type="button" className="icon-button" aria-label="Back" onClick={() => setForm(null)}>
            <ArrowLeft size={16} />
          </button>
          <h2 className="sheet-title">New Template</h2>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
            <X size={16} />
          </button>
        </div>
        <div className="sheet-body">
          <TemplateFormFields form={form} onChange={setForm} />
        </div>
        <div className="sheet-footer">
          <button type="button" className="button secondary" onClick={() => setForm(null)}>
            Cancel
          </button>
          <button type="button" className="button primary" disabled={!form.name.trim() || saving} onClick={create}>
            {saving && <Loader2 size={14} className="spin" />} Create
          </button>
        </div>
      </>
    );
  } else if (selectedTemplate) {
    const t = selectedTemplate;
    const isDefault = t.id === defaultTemplateId;
    const isStarred = starredIds.includes(t.id);
    const generating = generatingTemplateId === t.id;
    content = (
      <>
        <div className="sheet-header">
          <button type="button" className="icon-button" aria-label="Back" onClick={() => onSelectTemplate(null)}>
            <ArrowLeft size={16} />
          </button>
          <TemplateIcon template={t} />
          <div className="sheet-title">
            {t.name}
            <p className="sheet-subtitle">{categoryLabel(t.category)}</p>
          </div>
        </div>
        <div className="sheet-body">
          <div className="chip-row">
            {isDefault && <span className="badge">Default</span>}
            {isStarred && <span className="badge">Starred</span>}
            <span className="badge">{t.user_id ? "Custom" : "Built-in"}</span>
          </div>
          <div className="chip-row">
            <button type="button" className={`button small ${isDefault ? "primary" : "secondary"}`} onClick={() => props.onSetDefault(t.id)}>
              {isDefault ? "Default" : "Set as Default"}
            </button>
            <button type="button" className={`button small secondary${isStarred ? " starred" : ""}`} onClick={() => props.onToggleStar(t.id)}>
              <Star size={14} /> {isStarred ? "Starred" : "Star"}
            </button>
          </div>
          <TemplateDetails template={t} adaptiveText={ADAPTIVE_SHORT} />
        </div>
        <div className="sheet-footer">
          <button type="button" className="button primary wide" disabled={generatingTemplateId !== null} onClick={() => props.onGenerate(t.id)}>
            {generating ? (
              <>
                <Loader2 size={14} className="spin" /> Generating...
              </>
            ) : (
              "Generate Summary"
            )}
          </button>
        </div>
      </>
    );
  } else {
    content = (
      <>
        <div className="sheet-header">
          <h2 className="sheet-title">Select a Template</h2>
          <button type="button" className="button secondary small" onClick={() => setForm(emptyTemplateForm())}>
            <Plus size={14} /> New
          </button>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
            <X size={16} />
          </button>
        </div>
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
                      {starredIds.includes(t.id) && <Star size={12} className="template-star-mark" aria-label="Starred" />}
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
    <Modal label="Select a Template" onClose={() => (creating ? setForm(null) : onClose())} escapeHeld={creating || selectedTemplate !== null} className="template-picker">
      {content}
    </Modal>
  );
}
