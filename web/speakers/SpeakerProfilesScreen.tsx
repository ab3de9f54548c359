// "/settings/speakers": the active voice profiles; a click marks one as the
// user. Every write shows its change at once and is undone when it fails.
import "./speakers.css";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Check, Info, Loader2, Pencil, Shield, Trash2, Users } from "lucide-react";
import { useState } from "react";
import { dataOf } from "../common/server/serverState";
import { useAuth } from "../common/session/AuthProvider";
import { ConfirmDialog } from "../common/ui/ConfirmDialog";
import { IconButton } from "../common/ui/IconButton";
import { ScreenHeader } from "../common/ui/ScreenHeader";
import { RenameProfileDialog } from "./RenameProfileDialog";
import { SpeakerExplainerDialog } from "./SpeakerExplainerDialog";
import {
  applyOptimistic,
  profileInitials,
  profileSubtitle,
  withMarkedAsMe,
  withRemoved,
  withRenamed,
} from "./speakerProfiles";
import { type SpeakerProfile, speakerProfilesService as service, speakerKeys } from "./speakersApi";

/** A write shown at once: the list it makes of the one shown, the write, and the words for its failure. */
interface ShownWrite {
  change: (list: SpeakerProfile[]) => SpeakerProfile[];
  send: () => ReturnType<typeof service.rename>;
  failure: string;
}

export function SpeakerProfilesScreen() {
  const userId = useAuth().user?.id;
  const client = useQueryClient();
  const list = useQuery({ queryKey: speakerKeys.list(), queryFn: () => dataOf(service.list()), enabled: !!userId });
  const profiles = list.data ?? [];
  const [writeError, setError] = useState<string | null>(null);
  const error = writeError ?? (list.isError ? "Couldn't load voice profiles." : null);
  const [renaming, setRenaming] = useState<SpeakerProfile | null>(null);
  const [removing, setRemoving] = useState<SpeakerProfile | null>(null);
  const [explainerOpen, setExplainerOpen] = useState(false);

  const write = useMutation({
    mutationFn: async ({ change, send, failure }: ShownWrite) => {
      // A read still on its way would put back the list from before the write.
      await client.cancelQueries({ queryKey: speakerKeys.all });
      const before = client.getQueryData<SpeakerProfile[]>(speakerKeys.list()) ?? [];
      const show = (next: SpeakerProfile[]) => client.setQueryData(speakerKeys.list(), next);
      return applyOptimistic(before, change(before), send, show, setError, failure);
    },
    // The rows keep their places under the pointer: the list is only marked
    // stale, and read again when next shown or when the window comes back.
    onSettled: () => client.invalidateQueries({ queryKey: speakerKeys.all, refetchType: "none" }),
  });

  const markAsMe = (profile: SpeakerProfile) =>
    void write.mutateAsync({
      change: (before) => withMarkedAsMe(before, profile.id),
      send: () => service.markAsMe(profile.id, profile.is_primary),
      failure: "Couldn't update your voice profile.",
    });

  const rename = async (profile: SpeakerProfile, name: string) => {
    await write.mutateAsync({
      change: (before) => withRenamed(before, profile.id, name),
      send: () => service.rename(profile.id, name),
      failure: "Couldn't rename voice profile.",
    });
  };

  const remove = (profile: SpeakerProfile) => {
    setRemoving(null);
    void write.mutateAsync({
      change: (before) => withRemoved(before, profile.id),
      send: () => service.remove(profile.id),
      failure: "Couldn't remove voice profile.",
    });
  };

  const openExplainer = () => setExplainerOpen(true);

  return (
    <section className="screen-page speakers-screen" data-screen="settings-speakers">
      <ScreenHeader
        back="/settings"
        backLabel="Settings"
        title="Speaker Profiles"
        besideTitle={
          <IconButton
            className="speakers-icon-button"
            label="About speaker profiles and your privacy"
            onClick={openExplainer}
          >
            <Info size={16} />
          </IconButton>
        }
        lead="Click a profile to set it as you. Profiles are learned as you record."
      />

      {error && (
        <div className="speakers-error" role="alert">
          {error}
        </div>
      )}

      {list.isPending ? (
        <div className="speakers-loading" aria-label="Loading">
          <Loader2 size={20} className="speakers-spin" />
        </div>
      ) : profiles.length === 0 ? (
        <div className="speakers-empty">
          <Users size={32} />
          <h2>No voice profiles yet</h2>
          <p className="speakers-muted">
            As you record, Nemba learns to recognise recurring speakers and adds them here. Once a profile appears, you
            can mark which one is you.
          </p>
          <button type="button" className="speakers-link" onClick={openExplainer}>
            <Shield size={14} /> How this works &amp; your privacy
          </button>
        </div>
      ) : (
        <>
          <ul className="speakers-list">
            {profiles.map((profile) => (
              <li
                key={profile.id}
                className={`speakers-row${profile.is_primary ? " primary" : ""}`}
                onClick={() => markAsMe(profile)}
              >
                <span className="speakers-badge">{profileInitials(profile.display_name)}</span>
                <span className="speakers-text">
                  <span className="speakers-name-line">
                    <span className="speakers-name">{profile.display_name}</span>
                    {profile.is_primary && <span className="speakers-pill">You</span>}
                  </span>
                  <span className="speakers-muted">{profileSubtitle(profile)}</span>
                </span>
                <span className="speakers-actions" onClick={(event) => event.stopPropagation()}>
                  <IconButton
                    className="speakers-icon-button"
                    label="Rename profile"
                    onClick={() => setRenaming(profile)}
                  >
                    <Pencil size={14} />
                  </IconButton>
                  <IconButton
                    className="speakers-icon-button"
                    label="Remove profile"
                    onClick={() => setRemoving(profile)}
                  >
                    <Trash2 size={14} />
                  </IconButton>
                </span>
                <span className="speakers-check" aria-hidden="true">
                  {profile.is_primary && <Check size={12} />}
                </span>
              </li>
            ))}
          </ul>
          <button type="button" className="speakers-link" onClick={openExplainer}>
            <Shield size={14} /> Profiles are a mathematical voiceprint, not a saved recording of anyone's voice. Learn
            more.
          </button>
        </>
      )}

      {renaming && (
        <RenameProfileDialog
          currentName={renaming.display_name}
          onSave={(name) => rename(renaming, name)}
          onClose={() => setRenaming(null)}
        />
      )}
      <ConfirmDialog
        open={removing !== null}
        variant="danger"
        title="Remove voice profile?"
        message="This stops Nemba from auto-recognising this voice in future recordings. Existing notes keep their current speaker labels."
        confirmLabel="Remove"
        cancelLabel="Cancel"
        onConfirm={() => removing && remove(removing)}
        onCancel={() => setRemoving(null)}
      />
      {explainerOpen && <SpeakerExplainerDialog onClose={() => setExplainerOpen(false)} />}
    </section>
  );
}
