// The Settings screen: the user's preferences, each change written to its
// own column of the "user_settings" row as it is made.
import { Loader2, LogOut } from "lucide-react";
import { useNavigate } from "react-router";
import { useAuth } from "../common/session/AuthProvider";
import { ConfirmDialog } from "../common/ui/ConfirmDialog";
import { useRecording } from "../recording";
import { UpdateAboutRow } from "../updater";
import { AccountSection } from "./AccountSection";
import { AiSection } from "./AiSection";
import { AppearanceSection } from "./AppearanceSection";
import { DangerZoneSection } from "./DangerZoneSection";
import { LinkSection } from "./LinkSections";
import { RecordingSection } from "./RecordingSection";
import { Section } from "./SettingsRows";
import { useSettingsScreen } from "./useSettingsScreen";
import "./settings.css";

export function SettingsScreen() {
  const { user, signOut } = useAuth();
  const navigate = useNavigate();
  const recorder = useRecording();
  const screen = useSettingsScreen(user?.id ?? null);
  const { settings, change, confirmation } = screen;

  if (!screen.ready) {
    return (
      <section className="settings-screen settings-loading" data-screen="settings">
        <Loader2 className="spin" size={24} aria-label="Loading" />
      </section>
    );
  }

  return (
    <section className="settings-screen" data-screen="settings">
      <h1>Settings</h1>

      <AccountSection
        email={user?.email ?? ""}
        displayName={settings.displayName}
        username={settings.username}
        onDisplayName={(name) => change({ displayName: name })}
        onUsername={screen.saveUsername}
      />

      <RecordingSection
        autoTranscribe={settings.autoTranscribe}
        storageMode={settings.audioStorageMode}
        onAutoTranscribe={(on) => void change({ autoTranscribe: on })}
        onStorageMode={screen.chooseStorageMode}
      />
      <ConfirmDialog
        open={confirmation !== null}
        title={confirmation?.title ?? ""}
        message={confirmation?.message ?? ""}
        confirmLabel="Switch"
        onConfirm={screen.confirmStorageMode}
        onCancel={screen.cancelStorageMode}
      />

      <AiSection settings={settings} onChange={change} />
      <LinkSection title="Notifications" />
      <LinkSection title="Developers" />
      <LinkSection title="Connections" />
      <AppearanceSection />
      <LinkSection title="Support" />

      <Section title="About">
        <div className="settings-row-block settings-about">
          <UpdateAboutRow recordingActive={recorder.phase === "recording" || recorder.phase === "paused"} />
        </div>
      </Section>

      <Section title="Session">
        <div className="settings-row-block settings-session">
          <button
            type="button"
            className="button secondary"
            onClick={() =>
              void signOut().then(() => {
                navigate("/login");
              })
            }
          >
            <LogOut size={16} aria-hidden /> Log Out
          </button>
        </div>
      </Section>

      <DangerZoneSection />
    </section>
  );
}
