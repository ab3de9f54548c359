import { describe, expect, it } from "vitest";
import { columnsFromSettings, defaultUserSettings, keepsLocalCopy, settingsFromRow } from "./userSettingsRecord";

describe("user settings record", () => {
  it("has the documented defaults", () => {
    expect(defaultUserSettings()).toEqual({
      autoTranscribe: true,
      audioStorageMode: "cloud_and_local",
      displayName: null,
      username: null,
      chatModel: "auto",
      summaryModel: "auto",
      summaryLanguage: "Auto",
      defaultTaskProvider: null,
      vocabulary: null,
    });
  });

  it("hands out a fresh copy each time", () => {
    const first = defaultUserSettings();
    first.chatModel = "changed";
    expect(defaultUserSettings().chatModel).toBe("auto");
  });

  it.each<[string, Record<string, unknown> | null, Partial<ReturnType<typeof defaultUserSettings>>]>([
    ["no row", null, {}],
    [
      "false stays false, empty model and unknown mode give defaults",
      { auto_transcribe: false, chat_model: "", audio_storage_mode: "tape" },
      { autoTranscribe: false },
    ],
    ["null auto-transcribe gives true", { auto_transcribe: null }, {}],
    [
      "stored values are taken",
      {
        audio_storage_mode: "none",
        display_name: "Ada",
        summary_language: "German",
        vocabulary: "Nemba",
        default_task_provider: "todoist",
      },
      {
        audioStorageMode: "none",
        displayName: "Ada",
        summaryLanguage: "German",
        vocabulary: "Nemba",
        defaultTaskProvider: "todoist",
      },
    ],
  ])("reads %s", (_name, row, changes) => {
    expect(settingsFromRow(row)).toEqual({ ...defaultUserSettings(), ...changes });
  });

  it("writes only the fields given, null as null", () => {
    expect(columnsFromSettings({ defaultTaskProvider: null })).toEqual({ default_task_provider: null });
    expect(columnsFromSettings({ autoTranscribe: false, chatModel: "m" })).toEqual({
      auto_transcribe: false,
      chat_model: "m",
    });
  });

  it.each([
    ["cloud_and_local", true],
    ["local_only", true],
    ["cloud_only", false],
    ["none", false],
  ] as const)("keepsLocalCopy(%s) is %s", (mode, keeps) => {
    expect(keepsLocalCopy(mode)).toBe(keeps);
  });
});
