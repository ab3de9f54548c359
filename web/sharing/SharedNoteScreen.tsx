// The read-only viewer of a note shared with the user: its owner, its
// summaries by template, copies as Markdown or rich text, a copy into the
// user's own notes, and a chat about it.
import "./sharing.css";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, Check, Copy, FileText, Loader2, MessageCircle, Plus } from "lucide-react";
import { useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { MarkdownView } from "../common/markdown/MarkdownView";
import { failureText } from "../common/server/result";
import { dataOf } from "../common/server/serverState";
import { useAuth } from "../common/session/AuthProvider";
import { IconButton } from "../common/ui/IconButton";
import { useTimedMark } from "../common/ui/useTimedMark";
import { initialOf } from "./people";
import { markdownCopy, richCopyHtml, writeRichText } from "./richCopy";
import { SharedNoteChat } from "./SharedNoteChat";
import {
  displayNames,
  hasOwnCopy,
  importSharedNote,
  loadSharedNote,
  type SharedSummary,
  sharingKeys,
} from "./sharingApi";

const NOTICE_MS = 3500;
const COPIED_MS = 1600;

function templateName(summary: SharedSummary): string {
  const template = Array.isArray(summary.summary_templates) ? summary.summary_templates[0] : summary.summary_templates;
  return template?.name || "Summary";
}

function longDate(iso: string | null): string {
  if (!iso) return "";
  const moment = new Date(iso);
  return Number.isNaN(moment.getTime())
    ? ""
    : moment.toLocaleDateString(undefined, { day: "numeric", month: "long", year: "numeric" });
}

function CopyButton({ label, tooltip, copy }: { label: string; tooltip: string; copy: () => Promise<void> }) {
  const [copied, showCopied] = useTimedMark(COPIED_MS);
  const run = async () => {
    try {
      await copy();
      showCopied(true);
    } catch (error) {
      console.error("[shared-note] copy failed:", error);
    }
  };
  return (
    <button type="button" className="button secondary small" title={tooltip} onClick={() => void run()}>
      {copied ? <Check size={13} aria-hidden /> : <Copy size={13} aria-hidden />}
      {copied ? "Copied" : label}
    </button>
  );
}

export function SharedNoteScreen() {
  const { token = "" } = useParams();
  // A new token is a new viewer, with nothing kept from the last one.
  return <SharedNoteView key={token} token={token} />;
}

function SharedNoteView({ token }: { token: string }) {
  const navigate = useNavigate();
  const userId = useAuth().user?.id ?? null;
  const client = useQueryClient();
  const read = useQuery({
    queryKey: sharingKeys.sharedNote(token, userId ?? ""),
    queryFn: () => dataOf(loadSharedNote(token)),
  });
  const payload = read.data;
  const ownerId = payload && !payload.owner.display_name ? payload.owner.id : null;
  const nameRead = useQuery({
    queryKey: sharingKeys.displayName(ownerId ?? ""),
    queryFn: async () => (await displayNames([ownerId ?? ""])).get(ownerId ?? "") ?? null,
    enabled: !!ownerId,
  });
  const ownerName = payload?.owner.display_name?.trim() || (ownerId ? (nameRead.data ?? null) : null);
  const noteId = payload?.note.id ?? "";
  const copyKey = sharingKeys.ownCopy(userId ?? "", noteId);
  const copyRead = useQuery({
    queryKey: copyKey,
    queryFn: () => hasOwnCopy(userId ?? "", noteId),
    enabled: !!userId && !!noteId,
  });
  const added = copyRead.data === true;
  const copying = useMutation({ mutationFn: () => dataOf(importSharedNote(token)) });
  const adding = copying.isPending;
  const [selected, setSelected] = useState(0);
  const [notice, showNotice] = useTimedMark<string>(NOTICE_MS);
  const [chatOpen, setChatOpen] = useState(false);
  const addingRef = useRef(false);

  if (!payload && read.isPending) {
    return (
      <section className="shared-note" data-screen="shared-note">
        <Loader2 className="spin shared-loading" size={20} aria-label="Loading shared note" />
      </section>
    );
  }
  if (!payload) {
    return (
      <section className="shared-note shared-note-error" data-screen="shared-note">
        <p role="alert">{read.error?.message}</p>
        <button type="button" className="button secondary" onClick={() => navigate("/shared")}>
          Go back
        </button>
      </section>
    );
  }

  const { note, summaries, owner } = payload;
  const summary = summaries[selected] ?? null;
  const title = summary?.title || note.title || "Untitled Note";
  const markdown = summary?.content ?? "";
  const ownerLabel = ownerName || owner.email || "Unknown";

  const add = async () => {
    if (added || addingRef.current) return;
    addingRef.current = true;
    try {
      await copying.mutateAsync();
      await client.cancelQueries({ queryKey: copyKey });
      client.setQueryData(copyKey, true);
    } catch (error) {
      showNotice(failureText(error, "Couldn't add this note. Please try again."));
    } finally {
      addingRef.current = false;
    }
  };

  return (
    <div className={`shared-note-layout${chatOpen ? " chat-open" : ""}`}>
      <section className="shared-note" data-screen="shared-note">
        <div className="shared-note-bar">
          <IconButton className="icon-button" label="Back" onClick={() => navigate("/shared")}>
            <ArrowLeft size={16} />
          </IconButton>
          <span className="shared-badge">Shared note</span>
          <span className="shared-note-bar-gap" />
          <button type="button" className="button secondary" disabled={added || adding} onClick={() => void add()}>
            {added ? (
              <Check size={14} aria-hidden />
            ) : adding ? (
              <Loader2 className="spin" size={14} aria-hidden />
            ) : (
              <Plus size={14} aria-hidden />
            )}
            {added ? "Added to your notes" : adding ? "Adding…" : "Add to my notes"}
          </button>
          <button
            type="button"
            className="button secondary"
            aria-pressed={chatOpen}
            onClick={() => setChatOpen((open) => !open)}
          >
            <MessageCircle size={14} aria-hidden /> Ask about this note
          </button>
        </div>

        <div className="shared-owner">
          <span className="share-avatar" aria-hidden>
            {ownerName || owner.email ? initialOf(ownerLabel) : "?"}
          </span>
          <span className="share-person-names">
            <span className="share-person-label">{ownerLabel}</span>
            <span className="share-person-email">{ownerName && owner.email ? owner.email : "Owner"}</span>
          </span>
        </div>

        {summaries.length > 0 && (
          <div className="shared-tabs" role="tablist" aria-label="Summaries">
            {summaries.map((item, i) => (
              <button
                key={item.id}
                type="button"
                role="tab"
                aria-selected={i === selected}
                onClick={() => setSelected(i)}
              >
                {templateName(item)}
              </button>
            ))}
          </div>
        )}

        <div className="shared-note-head">
          <div>
            <h1 className="shared-note-title">{title}</h1>
            <p className="shared-note-date">{longDate(note.created_at)}</p>
          </div>
          {summary && (
            <div className="shared-copy">
              <CopyButton
                label="Markdown"
                tooltip="Copy as Markdown"
                copy={() => navigator.clipboard.writeText(markdownCopy(title, markdown))}
              />
              <CopyButton
                label="Rich Text"
                tooltip="Copy as Rich Text (for Docs, Word, Mail, …)"
                copy={() => writeRichText(richCopyHtml(title, markdown), markdownCopy(title, markdown))}
              />
            </div>
          )}
        </div>

        {summary ? (
          <MarkdownView className="shared-note-summary" content={markdown} />
        ) : (
          <p className="shared-note-none">
            <FileText size={16} aria-hidden /> No summaries available for this note.
          </p>
        )}

        {notice && (
          <div className="shared-notice" role="status">
            {notice}
          </div>
        )}
      </section>
      <SharedNoteChat noteId={note.id ?? null} open={chatOpen} onClose={() => setChatOpen(false)} />
    </div>
  );
}
