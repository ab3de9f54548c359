// The "Recording" section: auto-transcription, system audio with its self
// test, audio retention, the recordings folder and the speaker profiles.
import { FolderOpen, HardDrive, Headphones, Mic, Users } from "lucide-react";
import { useState } from "react";
import { AUDIO_STORAGE_MODES, type AudioStorageMode } from "../common/settings/userSettingsRecord";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { IconButton } from "../common/ui/IconButton";
import { SettingSwitch } from "../notifications";
import { getCaptureSystemAudio, requestSystemAudioPermission, setCaptureSystemAudio } from "../recording";
import { commands } from "../shell/catalogue";
import { invoke } from "../shell/native";
import { LinkRow, Row, Section } from "./SettingsRows";
import { SystemAudioTest } from "./SystemAudioTest";
import { needsTranscription, STORAGE_MODE_ICONS, storageModeInfo } from "./storageModes";

export interface RecordingSectionProps {
  autoTranscribe: boolean;
  storageMode: AudioStorageMode;
  onAutoTranscribe: (on: boolean) => void;
  onStorageMode: (mode: AudioStorageMode) => void;
}

async function revealRecordingsFolder(): Promise<void> {
  try {
    const path = await invoke(commands.recordingsDirPath);
    await invoke(commands.revealInFinder, { path });
  } catch (error) {
    console.error("[settings] open recordings folder failed:", error);
  }
}

export function RecordingSection({
  autoTranscribe,
  storageMode,
  onAutoTranscribe,
  onStorageMode,
}: RecordingSectionProps) {
  const [captureSystem, setCaptureSystem] = useState(getCaptureSystemAudio);
  const transcriptionRequired = needsTranscription(storageMode);
  const current = storageModeInfo(storageMode);

  const flipSystemAudio = (on: boolean) => {
    setCaptureSystem(on);
    setCaptureSystemAudio(on);
    if (on) void requestSystemAudioPermission();
  };

  return (
    <Section title="Recording">
      <Row
        icon={Mic}
        dimmed={transcriptionRequired}
        title={
          <>
            Auto Transcribe
            {transcriptionRequired && <span className="settings-badge">Required</span>}
          </>
        }
        line="Automatically transcribe new recordings as soon as they finish."
        control={
          <SettingSwitch
            label="Auto Transcribe"
            checked={autoTranscribe}
            disabled={transcriptionRequired}
            onChange={onAutoTranscribe}
          />
        }
      />
      <Row
        icon={Headphones}
        title="Capture System Audio"
        line={DESKTOP_WORDS.captureSystemAudioLine}
        control={<SettingSwitch label="Capture System Audio" checked={captureSystem} onChange={flipSystemAudio} />}
        below={captureSystem && <SystemAudioTest />}
      />
      <Row
        icon={HardDrive}
        title="Audio Retention"
        line="Where recordings are kept after upload."
        below={
          <div className="settings-retention">
            <div className="settings-segmented" role="group" aria-label="Audio retention mode">
              {AUDIO_STORAGE_MODES.map(({ mode, title }) => {
                const Icon = STORAGE_MODE_ICONS[mode];
                return (
                  <IconButton
                    key={mode}
                    label={title}
                    aria-pressed={mode === storageMode}
                    className={mode === storageMode ? "on" : undefined}
                    onClick={() => onStorageMode(mode)}
                  >
                    <Icon size={16} aria-hidden />
                  </IconButton>
                );
              })}
            </div>
            <div className="settings-retention-text">
              <span className="settings-row-title">{current.title}</span>
              <span className="settings-row-line">{current.subtitle}</span>
            </div>
          </div>
        }
      />
      <Row
        icon={FolderOpen}
        title="Recordings folder"
        line="Show pending and in-flight recordings on disk"
        onClick={() => void revealRecordingsFolder()}
      />
      <LinkRow
        icon={Users}
        title="Speaker Profiles"
        line="Manage recognised voices and pick which one is you"
        to="/settings/speakers"
      />
    </Section>
  );
}
