// The system-audio self test under the "Capture System Audio" switch.
import { useState } from "react";
import { failureText } from "../common/server/result";
import { DESKTOP_WORDS } from "../common/text/desktopWords";
import { requestSystemAudioPermission, runSystemAudioSelfTest, type SystemAudioSelfTest } from "../recording";
import { selfTestSummary } from "./selfTestSummary";

/** A peak at least this loud means audio really arrived. */
const AUDIBLE_PEAK = 0.0005;

function failedSelfTest(error: unknown): SystemAudioSelfTest {
  const message = failureText(error, "System-audio test failed.");
  return {
    available: false,
    started: false,
    permissionGranted: false,
    frames: 0,
    peak: 0,
    sampleRate: 0,
    message,
    diagnostics: "",
  };
}

const diagnosticsText = (value: unknown) =>
  typeof value === "string" ? value : value == null ? "" : JSON.stringify(value, null, 2);

export function SystemAudioTest() {
  const [result, setResult] = useState<SystemAudioSelfTest | null>(null);
  const [running, setRunning] = useState(false);

  const run = async () => {
    setResult(null);
    setRunning(true);
    try {
      await requestSystemAudioPermission();
      const answer = await runSystemAudioSelfTest();
      console.log("[settings] system-audio self-test:", diagnosticsText(answer.diagnostics));
      setResult(answer);
    } catch (error) {
      setResult(failedSelfTest(error));
    } finally {
      setRunning(false);
    }
  };

  const summary = result ? selfTestSummary(diagnosticsText(result.diagnostics)) : "";
  return (
    <div className="settings-selftest">
      <button type="button" className="settings-link" disabled={running} onClick={() => void run()}>
        {running ? "Testing… (play some audio)" : "Test system audio →"}
      </button>
      {result && (
        <div className="settings-selftest-result" data-testid="self-test-result">
          <p
            className={result.peak >= AUDIBLE_PEAK ? "settings-selftest-message working" : "settings-selftest-message"}
          >
            {result.message}
          </p>
          {summary && <p className="settings-selftest-summary">{summary}</p>}
          {/* No one settings page belongs to every desktop, so the place is only said. */}
          {result.frames === 0 && <p className="settings-selftest-where">{DESKTOP_WORDS.soundSettingsHint}</p>}
        </div>
      )}
    </div>
  );
}
