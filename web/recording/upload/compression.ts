// The device-side compression step and the audio format of a desktop recording.
import { commands } from "../../shell/catalogue";
import type { Invoke } from "../../shell/native";
import type { AudioFormat, CompressedRecording } from "./types";

const OGG_OPUS: AudioFormat = { mime: "audio/ogg", extension: "ogg", codec: "opus" };

/** The format of a desktop recording file; only Ogg Opus files are uploaded. */
export function desktopAudioFormat(path: string): AudioFormat {
  if (!path.endsWith(".ogg")) throw new Error(`Unsupported desktop audio format: ${path}`);
  return { ...OGG_OPUS };
}

/** Compresses a WAV recording to Ogg Opus (the native side deletes the WAV on success). */
export async function compressRecordingOpus(invoke: Invoke, path: string): Promise<CompressedRecording> {
  try {
    const result = await invoke(commands.compressRecordingFileOpus, { path });
    return { ...result, ...OGG_OPUS };
  } catch (error) {
    console.error("[compress] Opus encode failed:", error);
    // A text failure becomes an error object carrying the native message.
    throw typeof error === "string" ? new Error(error) : error;
  }
}
