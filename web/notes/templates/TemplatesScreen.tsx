// The Templates screen: the user's own and the built-in summary templates,
// with search, categories, stars, the default, and the template sheet.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { LayoutTemplate, Loader2, Pencil, Plus, Star, Trash2 } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { subscribeToTables } from "../../common/server/realtimeChannel";
import { dataOf } from "../../common/server/serverState";
import { useAuth } from "../../common/session/AuthProvider";
import { ConfirmDialog } from "../../common/ui/ConfirmDialog";
import { EmptyState } from "../../common/ui/EmptyState";
import { TemplateFilters, useTemplateBrowse } from "./TemplateBrowse";
import { TemplateIcon } from "./TemplateDetails";
import { formOf, type SheetMode, TemplateSheet } from "./TemplateSheet";
import { categoryLabel } from "./templateCategories";
import { describeTemplate, orderTemplates } from "./templateHelpers";
import {
  createTemplate,
  deleteTemplate,
  emptyTemplateForm,
  loadTemplates,
  type TemplateForm,
  templateKeys,
  updateTemplate,
} from "./templatesApi";
import type { SummaryTemplate } from "./types";
import { useTemplatePrefs } from "./useTemplatePrefs";
import "./sheet.css";
import "./templates.css";
import { IconButton } from "../../common/ui/IconButton";

const NO_TEMPLATES: readonly SummaryTemplate[] = [];
const CARD_STAGGER_MS = 50;

/** The list after one realtime change of "summary_templates". */
function applyTemplateChange(
  list: readonly SummaryTemplate[],
  userId: string,
  change: { eventType: string; new: Partial<SummaryTemplate>; old: Partial<SummaryTemplate> },
): SummaryTemplate[] {
  if (change.eventType === "INSERT") {
    const row = change.new as SummaryTemplate;
    const visible = row.user_id === userId || row.user_id === null;
    return visible && !list.some((t) => t.id === row.id) ? [...list, row] : [...list];
  }
  if (change.eventType === "UPDATE") return list.map((t) => (t.id === change.new.id ? { ...t, ...change.new } : t));
  if (change.eventType === "DELETE") return list.filter((t) => t.id !== change.old.id);
  return [...list];
}

export function TemplatesScreen() {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const client = useQueryClient();
  const listKey = templateKeys.list(userId ?? "");
  const list = useQuery({
    queryKey: listKey,
    queryFn: () => dataOf(loadTemplates(userId ?? "")),
    enabled: !!userId,
  });
  const templates = list.data ?? NO_TEMPLATES;
  const { prefs, loading: prefsLoading, failed: prefsFailed, toggleStar, setDefault } = useTemplatePrefs(userId);
  const loading = !!userId && (list.isPending || prefsLoading);
  const [openId, setOpenId] = useState<string | null>(null);
  const [mode, setMode] = useState<SheetMode>("view");
  const [form, setForm] = useState<TemplateForm>(emptyTemplateForm);
  const [deleting, setDeleting] = useState<SummaryTemplate | null>(null);

  useEffect(() => {
    if (list.isError || prefsFailed) console.error("[templates] load failed:", list.error ?? "preferences");
  }, [list.isError, list.error, prefsFailed]);

  // The change feed is applied to the list the cache keeps.
  useEffect(() => {
    if (!userId) return;
    return subscribeToTables("templates-updates", [
      {
        table: "summary_templates",
        onChange: (change) =>
          client.setQueryData<SummaryTemplate[]>(templateKeys.list(userId), (kept) =>
            kept ? applyTemplateChange(kept, userId, change as never) : kept,
          ),
      },
    ]);
  }, [client, userId]);

  /** Changes the kept list, as a written row came back. */
  const keepList = (change: (kept: SummaryTemplate[]) => SummaryTemplate[]) =>
    client.setQueryData<SummaryTemplate[]>(listKey, (kept) => change(kept ?? []));

  const writeSheet = useMutation({
    mutationFn: (sheet: { creating: boolean; template: SummaryTemplate | null; form: TemplateForm }) =>
      sheet.creating || !sheet.template
        ? dataOf(createTemplate(userId ?? "", sheet.form))
        : dataOf(updateTemplate(sheet.template, sheet.form)),
  });
  const saving = writeSheet.isPending;
  const removal = useMutation({ mutationFn: (id: string) => dataOf(deleteTemplate(id)) });

  const ordered = useMemo(() => orderTemplates(templates, prefs), [templates, prefs]);
  const browse = useTemplateBrowse(ordered, userId, prefs);
  const open = templates.find((t) => t.id === openId) ?? null;
  const sheetOpen = open !== null || mode === "create";

  const show = (t: SummaryTemplate) => {
    setOpenId(t.id);
    setMode("view");
  };
  const startCreate = () => {
    setOpenId(null);
    setForm(emptyTemplateForm());
    setMode("create");
  };
  const startEdit = (t: SummaryTemplate) => {
    setOpenId(t.id);
    setForm(formOf(t));
    setMode("edit");
  };
  const closeSheet = () => {
    setOpenId(null);
    setMode("view");
  };
  const changeMode = (next: SheetMode) => {
    if (next === "edit" && open) setForm(formOf(open));
    setMode(next);
  };

  const save = async () => {
    if (!userId || !form.name.trim() || saving) return;
    const creating = mode === "create";
    if (!creating && !open) return;
    let row: SummaryTemplate;
    try {
      row = await writeSheet.mutateAsync({ creating, template: open, form });
    } catch (error) {
      console.error("[templates] save failed:", error);
      return;
    }
    if (creating) {
      keepList((kept) => (kept.some((t) => t.id === row.id) ? kept : [...kept, row]));
      setOpenId(row.id);
    } else {
      keepList((kept) => kept.map((t) => (t.id === row.id ? row : t)));
    }
    setMode("view");
  };

  const confirmDelete = async () => {
    const target = deleting;
    if (!target) return;
    try {
      await removal.mutateAsync(target.id);
      keepList((kept) => kept.filter((t) => t.id !== target.id));
      if (openId === target.id) closeSheet();
    } catch (error) {
      console.error("[templates] delete failed:", error);
    }
    setDeleting(null);
  };

  const own = (t: SummaryTemplate) => t.user_id !== null && t.user_id === userId;

  let empty: { title: string; text: string; create?: boolean } | null = null;
  if (browse.shown.length === 0) {
    if (browse.filtering) empty = { title: "No matching templates", text: "Try a different search or category" };
    else if (browse.tab === "mine")
      empty = {
        title: "No templates yet",
        text: "Create your first template to customize how your notes are summarized",
        create: true,
      };
    else empty = { title: "No templates available", text: "Check back later for recommended templates" };
  }

  return (
    <section className="templates-screen">
      <header className="templates-header">
        <div>
          <h1>Templates</h1>
          <p className="template-muted">Manage summary templates for processing your notes</p>
        </div>
        <button type="button" className="button primary" onClick={startCreate}>
          <Plus size={16} /> New Template
        </button>
      </header>
      <TemplateFilters browse={browse} />
      {loading ? (
        <div className="templates-loading">
          <Loader2 className="spin" size={20} aria-label="Loading templates" />
        </div>
      ) : empty ? (
        <EmptyState icon={<LayoutTemplate size={20} />} title={empty.title} subtitle={empty.text}>
          {empty.create && (
            <button type="button" className="button primary" onClick={startCreate}>
              <Plus size={16} /> New Template
            </button>
          )}
        </EmptyState>
      ) : (
        <div className="template-cards">
          {browse.shown.map((t, i) => {
            const starred = prefs.starredIds.includes(t.id);
            return (
              <div
                key={t.id}
                role="button"
                tabIndex={0}
                className="template-card"
                style={{ animationDelay: `${i * CARD_STAGGER_MS}ms` }}
                onClick={() => show(t)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") show(t);
                }}
              >
                <TemplateIcon template={t} />
                <div className="template-row-text">
                  <span className="template-row-name">
                    {t.name}
                    {t.id === prefs.defaultTemplateId && <span className="badge"> Default</span>}
                  </span>
                  <span className="template-muted">{categoryLabel(t.category)}</span>
                  <span className="template-muted">{describeTemplate(t)}</span>
                </div>
                <div className="template-card-actions" onClick={(e) => e.stopPropagation()}>
                  <IconButton
                    className={`icon-button${starred ? " starred" : ""}`}
                    label={starred ? "Unstar" : "Star"}
                    onClick={() => void toggleStar(t.id)}
                  >
                    <Star size={16} fill={starred ? "currentColor" : "none"} />
                  </IconButton>
                  {own(t) && (
                    <>
                      <IconButton className="icon-button" label="Edit" onClick={() => startEdit(t)}>
                        <Pencil size={16} />
                      </IconButton>
                      <IconButton className="icon-button" label="Delete" onClick={() => setDeleting(t)}>
                        <Trash2 size={16} />
                      </IconButton>
                    </>
                  )}
                </div>
              </div>
            );
          })}
        </div>
      )}
      {sheetOpen && (
        <TemplateSheet
          template={open}
          mode={open ? mode : "create"}
          form={form}
          saving={saving}
          own={open ? own(open) : true}
          isDefault={open?.id === prefs.defaultTemplateId}
          isStarred={open ? prefs.starredIds.includes(open.id) : false}
          onForm={setForm}
          onMode={changeMode}
          onSave={() => void save()}
          onDelete={() => open && setDeleting(open)}
          onToggleStar={() => open && void toggleStar(open.id)}
          onSetDefault={() => open && void setDefault(open.id)}
          onClose={closeSheet}
          confirming={deleting !== null}
        />
      )}
      <ConfirmDialog
        open={deleting !== null}
        title="Delete Template"
        message={`Delete "${deleting?.name || "this template"}"? This cannot be undone.`}
        confirmLabel="Delete"
        variant="danger"
        onConfirm={() => void confirmDelete()}
        onCancel={() => setDeleting(null)}
      />
    </section>
  );
}
