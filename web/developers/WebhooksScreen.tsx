// "/settings/webhooks": the one endpoint the backend posts note events to.
import "./developers.css";
import { Loader2, Pause, Plus, Trash2, Webhook } from "lucide-react";
import { useState } from "react";
import { useAlert } from "../common/ui/AlertProvider";
import { ConfirmDialog } from "../common/ui/ConfirmDialog";
import { IconButton } from "../common/ui/IconButton";
import { ScreenHeader } from "../common/ui/ScreenHeader";
import { apiDocsUrl } from "../shell/config";
import { createEndpoint, deleteEndpoint, developerKeys, readEndpoint, updateEndpoint } from "./developersApi";
import { useOwnRows } from "./useOwnRows";
import { ViewDocsButton } from "./ViewDocsButton";
import { WebhookEditor } from "./WebhookEditor";
import { type EndpointDraft, endpointSummary, type WebhookEndpoint } from "./webhooks";

export function WebhooksScreen() {
  const {
    userId,
    rows: endpoint,
    setRows: setEndpoint,
    loaded,
  } = useOwnRows<WebhookEndpoint | null>(developerKeys.endpoint(), readEndpoint, null);
  // The editor: closed (null), for a new endpoint ("new"), or for the shown one.
  const [editing, setEditing] = useState<"new" | WebhookEndpoint | null>(null);
  const [deleting, setDeleting] = useState(false);
  const showAlert = useAlert();

  const save = async (draft: EndpointDraft): Promise<string | null> => {
    const { data: saved, error } =
      editing && editing !== "new" ? await updateEndpoint(editing.id, draft) : await createEndpoint(userId, draft);
    if (error) return error.message;
    setEndpoint(saved);
    setEditing(null);
    return null;
  };

  const remove = async () => {
    const shown = endpoint;
    if (!shown) return setDeleting(false);
    const { error } = await deleteEndpoint(shown.id);
    if (error) showAlert("Couldn't delete that webhook. Please try again in a moment.");
    else setEndpoint(null);
    setDeleting(false);
  };

  return (
    <section className="screen-page developers-screen" data-screen="settings-webhooks">
      <ScreenHeader
        back="/settings"
        backLabel="Settings"
        backName="Back"
        title="Webhooks"
        lead={
          <>
            Get notified when things happen in your account. Nemba POSTs a JSON event to your endpoint when a note is
            created, becomes ready, or fails. Add an optional signing secret to verify each delivery.
          </>
        }
      />
      <div className="developers-box">
        <strong>How it works</strong>
        <p className="developers-muted">
          Each event is a single POST with a JSON body. If you set a signing secret, Nemba adds an{" "}
          <code className="developers-mono">X-Nemba-Signature</code> header (HMAC-SHA256 of the body) so you can verify
          the request.
        </p>
        <ViewDocsButton url={`${apiDocsUrl}/webhooks`} />
      </div>

      <div className="developers-section">
        <h2>Endpoint</h2>
        {loaded && !endpoint && (
          <button type="button" className="button primary" onClick={() => setEditing("new")}>
            <Plus size={14} aria-hidden /> New endpoint
          </button>
        )}
      </div>
      {!loaded ? (
        <div className="developers-loading" aria-label="Loading">
          <Loader2 size={20} className="spin" />
        </div>
      ) : !endpoint ? (
        <div className="developers-empty">
          <Webhook size={28} aria-hidden />
          <h3>No webhook yet</h3>
          <p className="developers-muted">
            Add an endpoint to receive real-time note events in your apps, scripts, or automations.
          </p>
        </div>
      ) : (
        <div className="developers-row developers-card" data-endpoint={endpoint.id}>
          <button type="button" className="developers-card-open" onClick={() => setEditing(endpoint)}>
            {endpoint.enabled ? <Webhook size={18} aria-label="Enabled" /> : <Pause size={18} aria-label="Paused" />}
            <span className="developers-text">
              <span className="developers-name developers-url">{endpoint.url}</span>
              <span className="developers-muted developers-summary">{endpointSummary(endpoint)}</span>
            </span>
          </button>
          <IconButton className="developers-icon-button" label="Delete webhook" onClick={() => setDeleting(true)}>
            <Trash2 size={15} />
          </IconButton>
        </div>
      )}

      {editing && (
        <WebhookEditor endpoint={editing === "new" ? null : editing} onSave={save} onClose={() => setEditing(null)} />
      )}
      <ConfirmDialog
        open={deleting}
        title="Delete webhook?"
        message={`Nemba will stop sending events to ${endpoint?.url || "this endpoint"}. This cannot be undone.`}
        confirmLabel="Delete"
        cancelLabel="Cancel"
        variant="danger"
        onConfirm={() => void remove()}
        onCancel={() => setDeleting(false)}
      />
    </section>
  );
}
