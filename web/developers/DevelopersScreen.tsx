// "/settings/developers": API keys for the public REST API and MCP agents.
// A new key's full text is held only while its one-time dialog is open.
import "./developers.css";
import { KeyRound, Loader2, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { useAlert } from "../common/ui/AlertProvider";
import { ConfirmDialog } from "../common/ui/ConfirmDialog";
import { IconButton } from "../common/ui/IconButton";
import { ScreenHeader } from "../common/ui/ScreenHeader";
import { apiDocsUrl, publicApiUrl } from "../shell/config";
import { type ApiKey, keyNameProblem, lastUsedText } from "./apiKeys";
import { CreateKeyDialog } from "./CreateKeyDialog";
import { createApiKey, developerKeys, listApiKeys, revokeApiKey } from "./developersApi";
import { OneTimeKeyDialog } from "./OneTimeKeyDialog";
import { useOwnRows } from "./useOwnRows";
import { ViewDocsButton } from "./ViewDocsButton";

const NO_KEYS: ApiKey[] = [];

export function DevelopersScreen() {
  const { rows: keys, setRows: setKeys, loaded } = useOwnRows(developerKeys.apiKeys(), listApiKeys, NO_KEYS);
  const [creatingOpen, setCreatingOpen] = useState(false);
  const [name, setName] = useState("");
  const [createError, setCreateError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [fullKey, setFullKey] = useState<string | null>(null);
  const [revoking, setRevoking] = useState<ApiKey | null>(null);
  const [revokeRunning, setRevokeRunning] = useState(false);
  const showAlert = useAlert();

  const openCreate = () => {
    setName("");
    setCreateError(null);
    setCreatingOpen(true);
  };

  const create = async () => {
    if (creating) return;
    const trimmed = name.trim();
    const problem = keyNameProblem(trimmed);
    if (problem) {
      setCreateError(problem);
      return;
    }
    setCreating(true);
    setCreateError(null);
    const { data: made, error } = await createApiKey(trimmed);
    setCreating(false);
    if (error) {
      setCreateError(error.message);
      return;
    }
    setCreatingOpen(false);
    setName("");
    setKeys((list) => [made.created, ...list]);
    setFullKey(made.fullKey);
  };

  const revoke = async () => {
    if (!revoking || revokeRunning) return;
    setRevokeRunning(true);
    const { error } = await revokeApiKey(revoking.id);
    setRevokeRunning(false);
    if (error) showAlert("Couldn't revoke that API key. Please try again in a moment.");
    else setKeys((list) => list.filter((key) => key.id !== revoking.id));
    setRevoking(null);
  };

  return (
    <section className="screen-page developers-screen" data-screen="settings-developers">
      <ScreenHeader
        back="/settings"
        backLabel="Settings"
        backName="Back"
        title="Developers"
        lead={
          <>
            Create API keys for the Nemba REST API or any MCP-compatible AI agent. Each key has full read &amp; write
            access to your account's notes, recordings, transcripts, action items, and highlights.
          </>
        }
      />
      <div className="developers-box">
        <strong>Quickstart</strong>
        <pre className="developers-mono">{`curl ${publicApiUrl}/v1/notes \\\n  -H "Authorization: Bearer nemba_sk_live_…"`}</pre>
        <ViewDocsButton url={apiDocsUrl} />
      </div>

      <div className="developers-section">
        <h2>API Keys</h2>
        <button type="button" className="button primary" onClick={openCreate}>
          <Plus size={14} aria-hidden /> New key
        </button>
      </div>
      {!loaded ? (
        <div className="developers-loading" aria-label="Loading">
          <Loader2 size={20} className="spin" />
        </div>
      ) : keys.length === 0 ? (
        <div className="developers-empty">
          <KeyRound size={28} aria-hidden />
          <h3>No API keys yet</h3>
          <p className="developers-muted">
            Create your first key to start querying Nemba from your apps, scripts, or AI agents.
          </p>
        </div>
      ) : (
        <ul className="developers-list" aria-label="API keys">
          {keys.map((key) => (
            <li key={key.id} className="developers-row" data-key-id={key.id}>
              <span className="developers-text">
                <span className="developers-name">{key.name}</span>
                <span className="developers-mono developers-muted">
                  {key.key_prefix}…{key.last_four}
                </span>
                <span className="developers-muted">Last used {lastUsedText(key.last_used_at)}</span>
              </span>
              <IconButton
                className="developers-icon-button"
                label={`Revoke ${key.name}`}
                onClick={() => setRevoking(key)}
              >
                <Trash2 size={15} />
              </IconButton>
            </li>
          ))}
        </ul>
      )}

      {creatingOpen && (
        <CreateKeyDialog
          name={name}
          error={createError}
          creating={creating}
          onName={setName}
          onCreate={() => void create()}
          onClose={() => setCreatingOpen(false)}
        />
      )}
      {fullKey !== null && <OneTimeKeyDialog fullKey={fullKey} onClose={() => setFullKey(null)} />}
      <ConfirmDialog
        open={revoking !== null}
        title={`Revoke "${revoking?.name ?? ""}"?`}
        message="Any application or agent using this key will immediately lose access. This cannot be undone."
        confirmLabel={revokeRunning ? "Revoking..." : "Revoke key"}
        cancelLabel="Cancel"
        variant="danger"
        onConfirm={() => void revoke()}
        onCancel={() => {
          if (!revokeRunning) setRevoking(null);
        }}
      />
    </section>
  );
}
