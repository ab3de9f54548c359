// What the program calls the places of this desktop. Its texts were first
// written for another desktop and named that desktop's computer, settings
// pages, file manager and task app; here each such text says what the program
// really does on Linux: it records through the sound server, shows files in
// the file manager's folder and writes tasks into the desktop's own task list
// (Evolution Data Server's default list, which GNOME and Evolution show under
// "Tasks"). Screens take these texts from this table alone; a test keeps the
// other desktop's words out of every other text of web/ and native/.

/** The task app that is this desktop's own task list. */
const TASK_LIST = "Tasks";
/** Where a task list that cannot be written to is looked into. */
const TASK_LIST_CHECK =
  "Check that Evolution Data Server is running and has a default task list (Evolution shows it under Tasks)";
/** Where the sound server's devices and volumes are set. */
const SOUND_SETTINGS = "your desktop's sound settings, or a volume control such as pavucontrol";

export const DESKTOP_WORDS = {
  /** The recording overlay's label of what it records: this computer's microphone and sound. */
  recordingSource: "This computer",
  /** A start that failed with no message of the recorder's own. */
  microphoneUnreachable: `Could not access microphone. Please check the input device in ${SOUND_SETTINGS}.`,
  /** Under a system-audio self test that heard nothing. */
  soundSettingsHint: `Where to look: ${SOUND_SETTINGS}.`,
  captureSystemAudioLine:
    "Also record the other side of calls and any audio playing on your computer — works even with earphones.",
  notificationsLead: "Decide what Nemba can interrupt you for on this computer.",
  aboutTitle: "Nemba for Linux",
  /** A pending recording's button that opens its folder. */
  showInFolder: "Show in folder",

  taskListName: TASK_LIST,
  taskListConnected: "Connected on this computer",
  /** The task list's row outside the desktop program (in a browser). */
  taskListUnavailable: "Available only in the desktop program",
  taskListUnavailableTag: "Desktop only",
  taskListOnlyInProgram: `Your ${TASK_LIST} list is available only in the Nemba desktop program.`,
  taskListConnectFailed: `Couldn't connect to ${TASK_LIST}. ${TASK_LIST_CHECK}, then try again.`,
  taskListDisconnect: `Disconnect ${TASK_LIST}? Nemba will stop adding actions here.`,
  /** The bridge answered without adding the task. */
  taskListNotAdded: "Task list error: the task was not added",
  /** After "Couldn't add to {app}." in the task detail, when the app is the desktop's task list. */
  taskSendCheck: `${TASK_LIST_CHECK}.`,
  /** The Settings row of the task apps. */
  taskAppsLine: `Push action items to ${TASK_LIST}, Linear & more`,
  /** Under the task detail's "Add to your task app". */
  taskAppsExamples: `${TASK_LIST}, Todoist, Linear & more`,
} as const;
