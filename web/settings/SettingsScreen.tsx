// The Settings screen: the user's preferences, each change written to its
// own column of the "user_settings" row as it is made.
import {
  AtSign,
  Bell,
  BookOpen,
  Calendar,
  Code,
  LayoutTemplate,
  ListChecks,
  Loader2,
  LogOut,
  Mail,
  MessageSquare,
  Monitor,
  Moon,
  Puzzle,
  Sun,
  Trash2,
  User,
  Webhook,
} from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { ModelPicker } from "../assistant";
import { useAuth } from "../common/AuthProvider";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { DESKTOP_WORDS } from "../common/desktopWords";
import { failureText } from "../common/result";
import { useTheme } from "../common/ThemeProvider";
import type { ThemeMode } from "../common/themeMode";
import { useLatest } from "../common/useLatest";
import type { AudioStorageMode } from "../common/userSettingsRecord";
import { useRecording } from "../recording";
import { UpdateAboutRow } from "../updater";
import { DisplayNameDialog, UsernameDialog } from "./AccountDialogs";
import { accountService } from "./accountService";
import { GlossaryDialog } from "./GlossaryDialog";
import { OutputLanguagePicker } from "./OutputLanguagePicker";
import { RecordingSection } from "./RecordingSection";
import { LinkRow, Row, Section } from "./SettingsRows";
import {
  DEFAULT_SCREEN_SETTINGS,
  loadScreenSettings,
  type ScreenSettings,
  type SettingsWriter,
  settingsWriter,
} from "./settingsRow";
import { needsTranscription, storageConfirmation } from "./storageModes";
import "./settings.css";

const THEMES: readonly { mode: ThemeMode; label: string; icon: typeof Sun }[] = [
  { mode: "light", label: "Light", icon: Sun },
  { mode: "system", label: "System", icon: Monitor },
  { mode: "dark", label: "Dark", icon: Moon },
];

type OpenDialog = "displayName" | "username" | "glossary" | null;

const NotSet = () => <em className="settings-not-set">Not set</em>;

export function SettingsScreen() {
  const { user, signOut } = useAuth();
  const userId = user?.id ?? null;
  const navigate = useNavigate();
  const { themeMode, setThemeMode } = useTheme();
  const recorder = useRecording();
  const [settings, setSettings] = useState<ScreenSettings>(DEFAULT_SCREEN_SETTINGS);
  const [writer, setWriter] = useState<SettingsWriter | null>(null);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [pendingMode, setPendingMode] = useState<AudioStorageMode | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  const latest = useLatest(settings);

  useEffect(() => {
    if (!userId) return;
    let live = true;
    void loadScreenSettings(userId).then(({ settings: loaded, rowExists }) => {
      if (!live) return;
      setSettings(loaded);
      setWriter(settingsWriter(userId, rowExists));
    });
    return () => {
      live = false;
    };
  }, [userId]);

  const save = useMemo(
    () => (columns: Record<string, unknown>) =>
      writer?.save(columns, {
        autoTranscribe: latest.current.autoTranscribe,
        displayName: latest.current.displayName,
      }) ?? Promise.resolve(),
    [writer, latest],
  );

  if (!writer) {
    return (
      <section className="settings-screen settings-loading" data-screen="settings">
        <Loader2 className="spin" size={24} aria-label="Loading" />
      </section>
    );
  }

  const change = (fields: Partial<ScreenSettings>, columns: Record<string, unknown>) => {
    setSettings((current) => ({ ...current, ...fields }));
    return save(columns);
  };

  const chooseStorageMode = (mode: AudioStorageMode) => {
    if (mode === settings.audioStorageMode) return;
    if (needsTranscription(mode)) setPendingMode(mode);
    else void change({ audioStorageMode: mode }, { audio_storage_mode: mode });
  };

  const confirmStorageMode = () => {
    const mode = pendingMode;
    setPendingMode(null);
    if (!mode) return;
    if (settings.autoTranscribe) void change({ audioStorageMode: mode }, { audio_storage_mode: mode });
    else
      void change(
        { audioStorageMode: mode, autoTranscribe: true },
        { audio_storage_mode: mode, auto_transcribe: true },
      );
  };

  const confirmDeletion = async () => {
    setDeleting(true);
    setDeleteError(null);
    const { error } = await accountService.deleteAccount();
    setDeleting(false);
    if (error) {
      setDeleteError(failureText(error, "Failed to delete account. Please try again."));
      return;
    }
    setDeleteOpen(false);
    navigate("/login");
  };

  const confirmation = pendingMode && storageConfirmation(pendingMode, settings.autoTranscribe);

  return (
    <section className="settings-screen" data-screen="settings">
      <h1>Settings</h1>

      <Section title="Account">
        <Row icon={Mail} title="Email" line={user?.email ?? ""} />
        <Row
          icon={User}
          title="Display Name"
          line={settings.displayName || <NotSet />}
          onClick={() => setDialog("displayName")}
        />
        <Row
          icon={AtSign}
          title="Username"
          line={settings.username ? `@${settings.username}` : <NotSet />}
          onClick={() => setDialog("username")}
        />
      </Section>

      <RecordingSection
        autoTranscribe={settings.autoTranscribe}
        storageMode={settings.audioStorageMode}
        onAutoTranscribe={(on) => void change({ autoTranscribe: on }, { auto_transcribe: on })}
        onStorageMode={chooseStorageMode}
      />

      <Section title="AI & Summaries">
        <Row
          title="Chat model"
          line="Used for Ask Nemba conversations"
          control={
            <ModelPicker
              useCase="chat"
              value={settings.chatModel}
              onChange={(id) => void change({ chatModel: id }, { chat_model: id })}
            />
          }
        />
        <Row
          title="Summary model"
          line="Used to generate note summaries from transcripts"
          control={
            <ModelPicker
              useCase="summary"
              value={settings.summaryModel}
              onChange={(id) => void change({ summaryModel: id }, { summary_model: id })}
            />
          }
        />
        <Row
          title="Output language"
          line="Used for summaries, note titles, and tasks. Chats follow your question's language."
          control={
            <OutputLanguagePicker
              value={settings.summaryLanguage}
              onChange={(code) => void change({ summaryLanguage: code }, { summary_language: code })}
            />
          }
        />
        <Row
          icon={BookOpen}
          title="Glossary"
          line={settings.vocabulary ? "Custom terms" : "Names & jargon to spell correctly"}
          onClick={() => setDialog("glossary")}
        />
        <LinkRow
          icon={LayoutTemplate}
          title="Summary templates"
          line="Customize how transcripts are summarized"
          to="/templates"
        />
      </Section>

      <Section title="Notifications">
        <LinkRow
          icon={Bell}
          title="Notifications"
          line="Calendar reminders and other alerts"
          to="/settings/notifications"
        />
      </Section>

      <Section title="Developers">
        <LinkRow
          icon={Code}
          title="API Keys"
          line="Create keys for the REST API, MCP, and CLI access"
          to="/settings/developers"
        />
        <LinkRow
          icon={Webhook}
          title="Webhooks"
          line="Get notified when notes are created, ready, or failed"
          to="/settings/webhooks"
        />
      </Section>

      <Section title="Connections">
        <LinkRow icon={Calendar} title="Manage Calendars" line="Connect Google and Outlook calendars" to="/calendars" />
        <LinkRow icon={ListChecks} title="Task Management" line={DESKTOP_WORDS.taskAppsLine} to="/reminders" />
        <LinkRow
          icon={Puzzle}
          title="Integrations"
          line="Push summaries and notes to your favorite tools"
          to="/integrations"
        />
      </Section>

      <Section title="Appearance">
        <Row
          title="Theme"
          line="Choose your preferred appearance"
          control={
            <div className="settings-segmented labelled" role="group" aria-label="Theme">
              {THEMES.map(({ mode, label, icon: Icon }) => (
                <button
                  key={mode}
                  type="button"
                  aria-pressed={themeMode === mode}
                  className={themeMode === mode ? "on" : undefined}
                  onClick={() => void setThemeMode(mode)}
                >
                  <Icon size={14} aria-hidden /> {label}
                </button>
              ))}
            </div>
          }
        />
      </Section>

      <Section title="Support">
        <LinkRow
          icon={MessageSquare}
          title="Help & Feedback"
          line="Send feedback, report bugs, or get help"
          to="/feedback"
        />
      </Section>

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

      <Section title="Danger Zone" danger>
        <Row
          icon={Trash2}
          title="Delete Account"
          line="Permanently delete your account and all associated data including notes, recordings, and settings. This action cannot be undone."
          below={deleteError && <p className="settings-field-error settings-delete-error">{deleteError}</p>}
          control={
            <button
              type="button"
              className="button danger"
              disabled={deleting}
              onClick={() => {
                setDeleteError(null);
                setDeleteOpen(true);
              }}
            >
              {deleting ? <Loader2 size={14} className="spin" aria-hidden /> : <Trash2 size={14} aria-hidden />} Delete
            </button>
          }
        />
      </Section>

      {dialog === "displayName" && (
        <DisplayNameDialog
          current={settings.displayName}
          onClose={() => setDialog(null)}
          onSave={(name) => change({ displayName: name }, { display_name: name || null })}
        />
      )}
      {dialog === "username" && (
        <UsernameDialog
          current={settings.username}
          onClose={() => setDialog(null)}
          onSave={async (username) => {
            const failure = await writer.saveUsername(username);
            if (!failure) setSettings((current) => ({ ...current, username }));
            return failure;
          }}
        />
      )}
      {dialog === "glossary" && (
        <GlossaryDialog
          current={settings.vocabulary}
          onClose={() => setDialog(null)}
          onSave={(text) => change({ vocabulary: text }, { vocabulary: text || null })}
        />
      )}
      <ConfirmDialog
        open={confirmation !== null}
        title={confirmation?.title ?? ""}
        message={confirmation?.message ?? ""}
        confirmLabel="Switch"
        onConfirm={confirmStorageMode}
        onCancel={() => setPendingMode(null)}
      />
      <ConfirmDialog
        open={deleteOpen}
        title="Delete your account?"
        message="This will permanently delete your account and all associated data including notes, recordings, chats, and settings. This action cannot be undone."
        confirmLabel={deleting ? "Deleting..." : "Delete forever"}
        onConfirm={() => {
          if (!deleting) void confirmDeletion();
        }}
        onCancel={() => {
          if (!deleting) setDeleteOpen(false);
        }}
      />
    </section>
  );
}
