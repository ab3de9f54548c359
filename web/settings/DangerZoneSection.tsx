// The "Danger Zone" section: account deletion, asked first; a refusal is
// shown under the row.
import { Loader2, Trash2 } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { failureText } from "../common/server/result";
import { ConfirmDialog } from "../common/ui/ConfirmDialog";
import { accountService } from "./accountService";
import { Row, Section } from "./SettingsRows";

export function DangerZoneSection() {
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const confirmDeletion = async () => {
    setDeleting(true);
    setError(null);
    const { error: failure } = await accountService.deleteAccount();
    setDeleting(false);
    if (failure) {
      setError(failureText(failure, "Failed to delete account. Please try again."));
      return;
    }
    setOpen(false);
    navigate("/login");
  };

  return (
    <>
      <Section title="Danger Zone" danger>
        <Row
          icon={Trash2}
          title="Delete Account"
          line="Permanently delete your account and all associated data including notes, recordings, and settings. This action cannot be undone."
          below={error && <p className="settings-field-error settings-delete-error">{error}</p>}
          control={
            <button
              type="button"
              className="button danger"
              disabled={deleting}
              onClick={() => {
                setError(null);
                setOpen(true);
              }}
            >
              {deleting ? <Loader2 size={14} className="spin" aria-hidden /> : <Trash2 size={14} aria-hidden />} Delete
            </button>
          }
        />
      </Section>
      <ConfirmDialog
        open={open}
        title="Delete your account?"
        message="This will permanently delete your account and all associated data including notes, recordings, chats, and settings. This action cannot be undone."
        confirmLabel={deleting ? "Deleting..." : "Delete forever"}
        onConfirm={() => {
          if (!deleting) void confirmDeletion();
        }}
        onCancel={() => {
          if (!deleting) setOpen(false);
        }}
      />
    </>
  );
}
