// The bridge's catalogue: every named command the web UI may send, with its
// arguments and its answer, and every event it may hear or send, with its
// payload. Web code names commands and events only through these tables;
// native.ts takes the entries, never a bare name. A CTest test checks the
// tables against the names the native program serves and emits.

declare const wireTypes: unique symbol;

/** A named command; the type parameters say what it takes and what it answers. */
export interface Command<Args, Answer> {
  readonly name: string;
  readonly [wireTypes]?: { args: Args; answer: Answer };
}

/** A named event and the payload it carries. */
export interface BridgeEvent<Payload> {
  readonly name: string;
  readonly [wireTypes]?: Payload;
}

/** Arguments of a command that takes none. */
export type NoArgs = void;

const command = <Args = NoArgs, Answer = null>(name: string): Command<Args, Answer> => ({ name });
const event = <Payload = null>(name: string): BridgeEvent<Payload> => ({ name });

// ---- records on the wire ----

export interface Position {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}
export interface Monitor {
  name: string | null;
  position: Position; // physical pixels
  size: Size; // physical pixels
  scaleFactor: number;
}

export interface WindowOptions {
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  resizable?: boolean;
  decorations?: boolean;
  transparent?: boolean;
  shadow?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  focus?: boolean;
  visible?: boolean;
  visibleOnAllWorkspaces?: boolean;
}

export type Unit = "Logical" | "Physical";

/** What the native stop and compression commands answer. */
export interface RecordingResult {
  filePath: string;
  durationSec: number;
  fileSize: number;
  sampleRate: number;
}

/** The recorder as it stands: a page that comes back during a recording carries on with it. */
export interface RecordingStatus {
  recording: boolean;
  paused: boolean;
  /** Seconds recorded so far, pauses left out. */
  elapsedSec: number;
}

/** A recording file left behind by an earlier run. */
export interface OrphanedRecording extends RecordingResult {
  modifiedMs: number;
}

export interface SystemAudioSelfTest {
  available: boolean;
  started: boolean;
  permissionGranted: boolean;
  frames: number;
  peak: number;
  sampleRate: number;
  message: string;
  diagnostics: unknown;
}

/** "nemba:meeting:started": "source" is "both" when a meeting application or its call engine runs, else "mic". */
export interface MeetingStarted {
  app: string | null;
  source: "mic" | "both";
}

/** "nemba:meeting:ended". */
export interface MeetingEnded {
  reason: "mic-released" | "meeting-ended";
}

/** The recording-indicator window's mirror of the main window's recording. */
export interface IndicatorState {
  phase: "recording" | "paused";
  elapsed: number;
  meetingTitle: string | null;
  /** A running auto-stop countdown: why, and when it stops the recording (epoch milliseconds). */
  autoStop: { reason: string; fireAt: number } | null;
}

/** A reminder for the desktop's task list; also accepted as [title, notes, dueIso, priority]. */
export interface ReminderInput {
  title: string;
  notes?: string | null;
  /** The due wall-clock time, e.g. 2025-03-14T09:30 (seconds and any offset are ignored). */
  dueIso?: string | null;
  /** 0 to 255. */
  priority?: number | null;
}

/** A newer release that the updater's check found; `rid` is the handle its download takes. */
export interface UpdateInfo {
  rid: number;
  version: string;
  currentVersion: string;
  notes: string | null;
  date: string | null;
}

/** One step of an update download. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface PathArgs {
  path: string;
}
interface WindowArgs {
  label: string;
}

// ---- the native program's own commands ----

export const commands = {
  startRecording: command<{ captureSystemAudio?: boolean }>("start_recording"),
  stopRecording: command<NoArgs, RecordingResult>("stop_recording"),
  pauseRecording: command("pause_recording"),
  resumeRecording: command("resume_recording"),
  discardRecording: command("discard_recording"),
  recordingStatus: command<NoArgs, RecordingStatus>("recording_status"),
  recordingSilenceSeconds: command<NoArgs, number>("recording_silence_seconds"),
  /** 0 not determined, 1 restricted, 2 denied, 3 authorised. */
  microphonePermissionStatus: command<NoArgs, number>("microphone_permission_status"),
  requestMicrophonePermission: command("request_microphone_permission"),
  systemAudioPermissionStatus: command<NoArgs, boolean>("system_audio_permission_status"),
  requestSystemAudioPermission: command<NoArgs, boolean>("request_system_audio_permission"),
  systemAudioSelfTest: command<NoArgs, SystemAudioSelfTest>("system_audio_self_test"),
  compressRecordingFile: command<PathArgs, RecordingResult>("compress_recording_file"),
  compressRecordingFileOpus: command<PathArgs, RecordingResult>("compress_recording_file_opus"),
  readRecordingFile: command<PathArgs, ArrayBuffer>("read_recording_file"),
  readRecordingFileChunk: command<PathArgs & { offset: number; length: number }, ArrayBuffer>(
    "read_recording_file_chunk",
  ),
  recordingFileSize: command<PathArgs, number>("recording_file_size"),
  recordingsDirPath: command<NoArgs, string>("recordings_dir_path"),
  listOrphanedRecordings: command<NoArgs, OrphanedRecording[]>("list_orphaned_recordings"),
  cleanupRecordingFile: command<PathArgs>("cleanup_recording_file"),
  /** Answers how many files went. */
  cleanupOrphanedRecordingFiles: command<NoArgs, number>("cleanup_orphaned_recording_files"),
  revealInFinder: command<PathArgs, boolean>("reveal_in_finder"),
  remindersAvailable: command<NoArgs, boolean>("reminders_available"),
  addTaskToReminders: command<{ reminder: ReminderInput }, boolean>("add_task_to_reminders"),

  // The updater plug-in, which the native program provides itself.
  /** Whether this build has an update address and key. */
  updaterConfigured: command<NoArgs, boolean>("plugin:updater|configured"),
  /** A newer release, or null. */
  updaterCheck: command<NoArgs, UpdateInfo | null>("plugin:updater|check"),
  updaterDownload: command<{ rid: number }>("plugin:updater|download"),
  updaterInstall: command<{ rid: number }>("plugin:updater|install"),
  /** Progress arrives as `nativeEvents.updaterDownloadProgress`. */
  updaterDownloadAndInstall: command<{ rid: number }>("plugin:updater|download_and_install"),
} as const;

// ---- the shell's commands ("plugin:<namespace>|<command>") ----

export const shellCommands = {
  eventListen: command<{ event: string }>("plugin:event|listen"),
  eventUnlisten: command<{ event: string }>("plugin:event|unlisten"),
  eventEmit: command<{ event: string; payload: unknown }>("plugin:event|emit"),
  eventEmitTo: command<{ target: string; event: string; payload: unknown }>("plugin:event|emit_to"),

  windowShow: command<WindowArgs>("plugin:window|show"),
  windowHide: command<WindowArgs>("plugin:window|hide"),
  windowClose: command<WindowArgs>("plugin:window|close"),
  windowMinimize: command<WindowArgs>("plugin:window|minimize"),
  windowUnminimize: command<WindowArgs>("plugin:window|unminimize"),
  windowToggleMaximize: command<WindowArgs>("plugin:window|toggle_maximize"),
  windowSetFocus: command<WindowArgs>("plugin:window|set_focus"),
  windowStartDragging: command<WindowArgs>("plugin:window|start_dragging"),
  windowSetAlwaysOnTop: command<WindowArgs & { value: boolean }>("plugin:window|set_always_on_top"),
  windowSetSize: command<WindowArgs & { value: Size & { type: Unit } }>("plugin:window|set_size"),
  windowSetPosition: command<WindowArgs & { value: Position & { type: Unit } }>("plugin:window|set_position"),
  windowIsVisible: command<WindowArgs, boolean>("plugin:window|is_visible"),
  windowScaleFactor: command<WindowArgs, number>("plugin:window|scale_factor"),
  windowOuterPosition: command<WindowArgs, Position>("plugin:window|outer_position"),
  windowOuterSize: command<WindowArgs, Size>("plugin:window|outer_size"),
  windowCurrentMonitor: command<WindowArgs, Monitor | null>("plugin:window|current_monitor"),
  windowPrimaryMonitor: command<NoArgs, Monitor | null>("plugin:window|primary_monitor"),
  windowAvailableMonitors: command<NoArgs, Monitor[]>("plugin:window|available_monitors"),
  windowMonitorFromPoint: command<Position, Monitor | null>("plugin:window|monitor_from_point"),
  windowGetAll: command<NoArgs, string[]>("plugin:window|get_all_windows"),
  webviewCreateWindow: command<{ options: WindowOptions & { label: string } }>("plugin:webview|create_webview_window"),

  openerOpenUrl: command<{ url: string }>("plugin:opener|open_url"),
  openerRevealItemInDir: command<PathArgs>("plugin:opener|reveal_item_in_dir"),
  processExit: command<{ code: number }>("plugin:process|exit"),
  processRestart: command("plugin:process|restart"),
  deepLinkGetCurrent: command<NoArgs, string[] | null>("plugin:deep-link|get_current"),
  appVersion: command<NoArgs, string>("plugin:app|version"),
  appName: command<NoArgs, string>("plugin:app|name"),
  appIdentifier: command<NoArgs, string>("plugin:app|identifier"),
} as const;

// ---- events the native program emits ----

export const nativeEvents = {
  /** The tray's "Start Quick Note"; the meeting toast sends the same with the meeting's event id. */
  trayQuickNote: event<{ eventId?: string } | null>("nemba:tray:quick-note"),
  traySettings: event("nemba:tray:settings"),
  /** 100 ms of 16 kHz 16-bit little-endian mono PCM, Base64-encoded. */
  recordingPcmFrame: event<{ b64: string }>("nemba:recording:pcm-frame"),
  deepLinkNewUrl: event<string[]>("deep-link://new-url"),
  windowMoved: event<{ label: string; position: Position }>("nemba://window-moved"),
  /** The meeting detector saw a meeting begin: the meeting application's display name (null when only a browser was seen). */
  meetingStarted: event<MeetingStarted>("nemba:meeting:started"),
  /** "mic-released" when the verdict drops; "meeting-ended" when the call's processes went away during a recording. */
  meetingEnded: event<MeetingEnded>("nemba:meeting:ended"),

  updaterDownloadProgress: event<DownloadEvent>("nemba:updater:download-progress"),
} as const;

// ---- events between the program's own windows ----

export const windowEvents = {
  indicatorState: event<IndicatorState>("nemba:indicator:state"),
  indicatorTogglePause: event("nemba:indicator:toggle-pause"),
  indicatorStop: event("nemba:indicator:stop"),
  indicatorOpen: event("nemba:indicator:open"),
} as const;
