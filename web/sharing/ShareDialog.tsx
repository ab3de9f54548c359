// The share dialog of a note: invite people by address or user name, pick
// who may open the link, see and remove the people invited, copy the link.
import "./sharing.css";
import { Check, ChevronDown, Globe, Link2, Loader2, Lock, Plus, X } from "lucide-react";
import { type ClipboardEvent, type KeyboardEvent, type ReactNode, useState } from "react";
import { DialogHeader } from "../common/ui/DialogHeader";
import { IconButton } from "../common/ui/IconButton";
import { Modal } from "../common/ui/Modal";
import { useMenu } from "../common/ui/useMenu";
import type { ShareDialogProps } from "../notes";
import { webAppUrl } from "../shell/config";
import { attendeeEmails } from "./attendees";
import { initialOf, personLabel } from "./people";
import { chipText, splitPaste } from "./shareTokens";
import type { AccessMode } from "./sharingApi";
import { useNoteShare } from "./useNoteShare";

const MODE_LABELS: Record<AccessMode, string> = {
  only_invited: "Only people invited",
  anyone_with_link: "Anyone with the link",
};
const OWNER_COLOR = "#7c5cbf";
const GUEST_COLOR = "#5f6368";

/** The address a share's link opens in the web application. */
const sharedNoteUrl = (token: string) => `${webAppUrl}/shared/${token}`;

function Person({
  email,
  label,
  color,
  trailing,
}: {
  email: string;
  label: string;
  color: string;
  trailing: ReactNode;
}) {
  return (
    <li className="share-person">
      <span className="share-avatar" style={{ background: color }} aria-hidden>
        {initialOf(label)}
      </span>
      <span className="share-person-names">
        <span className="share-person-label">{label}</span>
        {label !== email && <span className="share-person-email">{email}</span>}
      </span>
      {trailing}
    </li>
  );
}

export function ShareDialog({ noteId, attendees = [], onClose, onLinkCopied }: ShareDialogProps) {
  const state = useNoteShare(noteId);
  const [menuOpen, setMenuOpen] = useState(false);
  const owner = state.ownerEmail;
  const label = (email: string) => personLabel(email, state.known.get(email));
  const attendeesToAdd = attendeeEmails(attendees);

  const { box: menuBox, button: menuButton, list: menuList, choose } = useMenu(menuOpen, () => setMenuOpen(false));

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" || event.key === "," || (event.key === "Tab" && state.text.trim())) {
      event.preventDefault();
      state.addTexts([state.text]);
    } else if (event.key === "Backspace" && state.text === "" && state.pending.length > 0) {
      event.preventDefault();
      state.popPending();
    }
  };
  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    event.preventDefault();
    state.addTexts(splitPaste(`${state.text} ${event.clipboardData.getData("text")}`));
  };
  const copyLink = async () => {
    const token = state.share?.share_token;
    if (!token) return;
    try {
      await navigator.clipboard.writeText(sharedNoteUrl(token));
      onLinkCopied();
    } catch (error) {
      console.error("[share] could not copy the link:", error);
    }
  };

  return (
    <Modal label="Share notes" onClose={onClose} className="share-dialog" escapeHeld={menuOpen}>
      <DialogHeader title="Share notes" onClose={onClose} />
      {state.loading ? (
        <div className="share-loading" role="status" aria-label="Loading">
          <Loader2 className="spin" size={20} />
        </div>
      ) : (
        <>
          <div className="share-entry">
            <div className="share-field">
              {state.pending.map((item) => (
                <span key={`${item.kind}:${item.value}`} className="share-chip">
                  {chipText(item)}
                  <IconButton label={`Remove ${chipText(item)}`} onClick={() => state.unpend(item)}>
                    <X size={12} />
                  </IconButton>
                </span>
              ))}
              <input
                aria-label="Invite people"
                placeholder={state.pending.length === 0 ? "Email or @username..." : undefined}
                value={state.text}
                onChange={(event) => state.setText(event.target.value)}
                onKeyDown={onKeyDown}
                onPaste={onPaste}
                onBlur={() => state.text.trim() && state.addTexts([state.text])}
              />
            </div>
            <button
              type="button"
              className="button primary"
              disabled={state.sharing || (state.pending.length === 0 && !state.share)}
              onClick={() => void state.submit()}
            >
              {state.sharing && <Loader2 className="spin" size={14} aria-hidden />}
              Share
            </button>
          </div>
          {state.error && (
            <p className="share-error" role="alert">
              {state.error}
            </p>
          )}
          {attendeesToAdd.length > 0 && (
            <button type="button" className="link-button share-all" onClick={() => state.addEmails(attendeesToAdd)}>
              + All participants
            </button>
          )}
          {state.recent.length > 0 && (
            <div className="share-recent">
              <span className="share-caption">Recent</span>
              <div className="share-recent-list">
                {state.recent.map((contact) => {
                  const name = personLabel(contact.email, {
                    displayName: contact.display_name,
                    username: contact.username,
                  });
                  return (
                    <button
                      key={contact.email}
                      type="button"
                      className="share-recent-chip"
                      title={contact.email}
                      onClick={() => state.addTexts([contact.email])}
                    >
                      <span className="share-avatar small" style={{ background: GUEST_COLOR }} aria-hidden>
                        {initialOf(name)}
                      </span>
                      <span className="share-recent-label">{name}</span>
                      <Plus size={12} aria-hidden />
                    </button>
                  );
                })}
              </div>
            </div>
          )}
          <ul className="share-people" aria-label="People with access">
            {owner && (
              <Person
                email={owner}
                label={label(owner)}
                color={OWNER_COLOR}
                trailing={<span className="share-owner-tag">Owner</span>}
              />
            )}
            {state.invited.map((email) => (
              <Person
                key={email}
                email={email}
                label={label(email)}
                color={GUEST_COLOR}
                trailing={
                  <IconButton
                    className="icon-button share-remove"
                    label={`Remove ${email}`}
                    onClick={() => void state.remove(email)}
                  >
                    <X size={14} />
                  </IconButton>
                }
              />
            ))}
          </ul>
          <div className="share-foot">
            <div className="share-access" ref={menuBox}>
              <button
                ref={menuButton}
                type="button"
                className="share-access-button"
                aria-haspopup="menu"
                aria-expanded={menuOpen}
                onClick={() => setMenuOpen((open) => !open)}
              >
                {state.mode === "anyone_with_link" ? <Globe size={14} aria-hidden /> : <Lock size={14} aria-hidden />}
                {MODE_LABELS[state.mode]}
                <ChevronDown size={14} aria-hidden />
              </button>
              {menuOpen && (
                <div className="share-access-menu" role="menu" {...menuList}>
                  {(Object.keys(MODE_LABELS) as AccessMode[]).map((mode) => (
                    <button
                      key={mode}
                      type="button"
                      role="menuitemradio"
                      aria-checked={state.mode === mode}
                      onClick={choose(() => void state.chooseMode(mode))}
                    >
                      {MODE_LABELS[mode]}
                      {state.mode === mode && <Check size={14} aria-hidden />}
                    </button>
                  ))}
                </div>
              )}
            </div>
            <button
              type="button"
              className="button secondary"
              disabled={!state.share?.share_token}
              onClick={() => void copyLink()}
            >
              <Link2 size={14} aria-hidden /> Copy link
            </button>
          </div>
        </>
      )}
    </Modal>
  );
}
