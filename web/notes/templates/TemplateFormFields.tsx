// The fields of a template: name, category, meeting context and sections.
import { GripVertical, Plus, X } from "lucide-react";
import { IconButton } from "../../common/ui/IconButton";
import { templateCategories } from "./templateCategories";
import type { TemplateForm } from "./templatesApi";
import type { TemplateSection } from "./types";

export interface TemplateFormFieldsProps {
  form: TemplateForm;
  onChange: (form: TemplateForm) => void;
  /** The sheet says what an empty section list means; the picker's form always holds one. */
  explainNoSections?: boolean;
}

export function TemplateFormFields({ form, onChange, explainNoSections = false }: TemplateFormFieldsProps) {
  const setSection = (index: number, change: Partial<TemplateSection>) =>
    onChange({ ...form, sections: form.sections.map((s, i) => (i === index ? { ...s, ...change } : s)) });
  return (
    <div className="template-form">
      <label className="form-label">
        Name
        <input
          className="text-input"
          autoFocus
          placeholder="e.g. User Interview, Sprint Retro..."
          value={form.name}
          onChange={(e) => onChange({ ...form, name: e.target.value })}
        />
      </label>
      <label className="form-label">
        Category
        <select
          className="select-input"
          value={form.category}
          onChange={(e) => onChange({ ...form, category: e.target.value })}
        >
          {templateCategories.map((c) => (
            <option key={c.key} value={c.key}>
              {c.label}
            </option>
          ))}
        </select>
      </label>
      <label className="form-label">
        Meeting Context
        <textarea
          className="text-area"
          rows={3}
          placeholder="Overview of the meeting and goals for it..."
          value={form.context}
          onChange={(e) => onChange({ ...form, context: e.target.value })}
        />
      </label>
      <div className="form-label">
        <div className="template-sections-head">
          <span>Sections</span>
          <button
            type="button"
            className="button secondary small"
            onClick={() => onChange({ ...form, sections: [...form.sections, { title: "", description: "" }] })}
          >
            <Plus size={14} /> Add Section
          </button>
        </div>
        {form.sections.length === 0 && explainNoSections && (
          <p className="template-muted">No sections — Nemba will choose the best structure automatically.</p>
        )}
        {form.sections.map((section, i) => (
          <div className="template-section-edit" key={i}>
            <GripVertical size={14} className="template-grip" aria-hidden />
            <div className="template-section-fields">
              <div className="template-section-title-row">
                <input
                  className="text-input"
                  placeholder="Section title"
                  value={section.title}
                  onChange={(e) => setSection(i, { title: e.target.value })}
                />
                {form.sections.length > 1 && (
                  <IconButton
                    className="icon-button"
                    label="Remove section"
                    onClick={() => onChange({ ...form, sections: form.sections.filter((_, j) => j !== i) })}
                  >
                    <X size={14} />
                  </IconButton>
                )}
              </div>
              <textarea
                className="text-area"
                rows={2}
                placeholder="What to capture in this section..."
                value={section.description}
                onChange={(e) => setSection(i, { description: e.target.value })}
              />
            </div>
          </div>
        ))}
      </div>
    </div>
  );
}
