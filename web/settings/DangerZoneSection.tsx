// The "Danger Zone" section: account deletion, asked first; a refusal is
// shown under the row.
import { useMutation } from "@tanstack/react-query";
import { Loader2, Trash2 } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { failureText } from "../common/server/result";
import { dataOf } from "../common/server/serverState";
import { ConfirmDialog } from "../common/ui/ConfirmDialog";
import { Row, Section } from "./SettingsRows";
import { deleteAccount } from "./settingsApi";

export function DangerZoneSection() {
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const deletion = useMutation({ mutationFn: () => dataOf(deleteAccount()) });
  const deleting = deletion.isPending;
  const error = deletion.error && failureText(deletion.error, "Failed to delete account. Please try again.");

  const confirmDeletion = async () => {
    try {
      await deletion.mutateAsync();
    } catch {
      return; // shown under the row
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
                deletion.reset();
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
