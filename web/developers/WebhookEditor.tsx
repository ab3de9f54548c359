// "New Webhook" / "Edit Webhook". The stored signing secret is never read
// back: its field starts empty, left blank on an edit it keeps the stored
// secret, and removing it is a check box of its own.
import { useEffect, useRef, useState } from "react";
import { DialogActions } from "../common/ui/DialogActions";
import { DialogHeader } from "../common/ui/DialogHeader";
import { Modal } from "../common/ui/Modal";
import {
  type EndpointDraft,
  endpointAddressProblem,
  eventsInOrder,
  type SecretChange,
  WEBHOOK_EVENTS,
  type WebhookEndpoint,
} from "./webhooks";

export interface WebhookEditorProps {
  /** The endpoint being edited, or null for a new one. */
  endpoint: WebhookEndpoint | null;
  /** Saves the draft; returns the error text to show, or null once saved. */
  onSave: (draft: EndpointDraft) => Promise<string | null>;
  onClose: () => void;
}

export function WebhookEditor({ endpoint, onSave, onClose }: WebhookEditorProps) {
  const [url, setUrl] = useState(endpoint?.url ?? "");
  const [secret, setSecret] = useState("");
  const [removeSecret, setRemoveSecret] = useState(false);
  const [events, setEvents] = useState<ReadonlySet<string>>(
    new Set(endpoint ? endpoint.events : WEBHOOK_EVENTS.map((e) => e.name)),
  );
  const [enabled, setEnabled] = useState(endpoint?.enabled ?? true);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const urlInput = useRef<HTMLInputElement>(null);
  const storedSecret = endpoint?.has_secret ?? false;

  useEffect(() => {
    if (!endpoint) urlInput.current?.focus();
  }, [endpoint]);

  const toggle = (name: string) =>
    setEvents((current) => {
      const next = new Set(current);
      if (!next.delete(name)) next.add(name);
      return next;
    });

  const save = async () => {
    if (saving) return;
    const address = url.trim();
    const problem = endpointAddressProblem(address);
    if (problem) return setError(problem);
    const chosen = eventsInOrder(events);
    if (chosen.length === 0) return setError("Select at least one event.");
    const typed = secret.trim();
    const change: SecretChange = typed ? { set: typed } : endpoint && storedSecret && !removeSecret ? "keep" : "remove";
    setSaving(true);
    setError(null);
    const failure = await onSave({ url: address, secret: change, events: chosen, enabled });
    setSaving(false);
    if (failure) setError(failure);
  };

  const close = () => {
    if (!saving) onClose();
  };

  return (
    <Modal label={endpoint ? "Edit Webhook" : "New Webhook"} onClose={close} escapeHeld={saving}>
      <DialogHeader title={endpoint ? "Edit Webhook" : "New Webhook"} onClose={close} closeDisabled={saving} />
      <label className="developers-field">
        Endpoint URL
        <input
          ref={urlInput}
          type="url"
          value={url}
          placeholder="https://example.com/webhooks/nemba"
          onChange={(e) => setUrl(e.target.value)}
        />
      </label>
      <label className="developers-field">
        Signing secret (optional)
        <input
          type="password"
          className="developers-mono"
          value={secret}
          autoComplete="new-password"
          spellCheck={false}
          disabled={removeSecret}
          placeholder={storedSecret ? "Leave blank to keep the current secret" : "Leave blank for unsigned delivery"}
          onChange={(e) => setSecret(e.target.value)}
        />
      </label>
      {endpoint && storedSecret && (
        <label className="developers-check">
          <input type="checkbox" checked={removeSecret} onChange={(e) => setRemoveSecret(e.target.checked)} />
          Remove the signing secret (deliveries become unsigned)
        </label>
      )}
      <fieldset className="developers-events">
        <legend>Events</legend>
        {WEBHOOK_EVENTS.map((event) => (
          <label key={event.name} className="developers-event">
            <span>
              {event.label} <code className="developers-muted">{event.name}</code>
            </span>
            <input
              type="checkbox"
              aria-label={event.label}
              checked={events.has(event.name)}
              onChange={() => toggle(event.name)}
            />
          </label>
        ))}
      </fieldset>
      <label className="developers-event">
        <span>
          Enabled
          <span className="developers-muted developers-block">Turn off to pause delivery without deleting.</span>
        </span>
        <input
          type="checkbox"
          role="switch"
          aria-label="Enabled"
          checked={enabled}
          onChange={(e) => setEnabled(e.target.checked)}
        />
      </label>
      {error && (
        <p className="developers-error" role="alert">
          {error}
        </p>
      )}
      <DialogActions onCancel={close} cancelDisabled={saving} onConfirm={() => void save()} busy={saving} />
    </Modal>
  );
}
