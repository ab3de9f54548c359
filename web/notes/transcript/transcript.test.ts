import { describe, expect, it } from "vitest";
import {
  allSpeakerNames,
  type Marker,
  parseSpeakerLabels,
  parseTranscript,
  renameSpeaker,
  speakerName,
  transcriptCopyText,
  transcriptRows,
} from "./transcript";

const utterances = [
  { speaker: "A", start: 5, text: "Hello" },
  { speaker: "B", start: 10, text: "Hi" },
  { speaker: "A", start: 20, text: "Bye" },
];

const marker = (id: string, timestamp_sec: number): Marker => ({
  id,
  timestamp_sec,
  type: "tag",
  label: null,
  color: null,
  image_storage_path: null,
  image_url: null,
});

describe("parseTranscript and parseSpeakerLabels", () => {
  it.each([
    [{ utterances }, { utterances }],
    [{ utterances: [] }, { utterances: [] }],
    [[{ utterances }], null],
    [{ utterances: "no" }, null],
    ["text", null],
    [null, null],
  ])("%j", (value, parsed) => {
    expect(parseTranscript(value)).toEqual(parsed);
  });

  it.each([
    [{ A: "Ada", B: 3 }, { A: "Ada" }],
    [["A"], {}],
    [null, {}],
    ["A", {}],
  ])("labels %j", (value, labels) => {
    expect(parseSpeakerLabels(value)).toEqual(labels);
  });
});

describe("speaker names", () => {
  it("takes the utterance's own name, else the speaker's, else the raw label", () => {
    const labels = { A: "Ada", A__2: "Alan" };
    expect(utterances.map((u, i) => speakerName(labels, u, i))).toEqual(["Ada", "B", "Alan"]);
    expect(allSpeakerNames(labels, utterances)).toEqual(["Ada", "B", "Alan"]);
  });

  it("renames one utterance alone, and all of a speaker's afterwards without the one-off name", () => {
    const one = renameSpeaker({}, { rawLabel: "A", index: 2, currentName: "A" }, "Alan", false);
    expect(one).toEqual({ A__2: "Alan" });
    expect(utterances.map((u, i) => speakerName(one, u, i))).toEqual(["A", "B", "Alan"]);
    const all = renameSpeaker(
      { ...one, B__1: "Bea", AB__0: "kept" },
      { rawLabel: "A", index: 0, currentName: "A" },
      "Ada",
      true,
    );
    expect(all).toEqual({ A: "Ada", B__1: "Bea", AB__0: "kept" });
    expect(utterances.map((u, i) => speakerName(all, u, i))).toEqual(["Ada", "Bea", "Ada"]);
  });
});

describe("transcriptRows", () => {
  it("places a marker at an utterance's start before it, and late markers at the end", () => {
    const rows = transcriptRows(utterances, [marker("late", 99), marker("at-ten", 10), marker("first", 0)]);
    expect(rows.map((r) => (r.kind === "marker" ? r.marker.id : r.index))).toEqual([
      "first",
      0,
      "at-ten",
      1,
      2,
      "late",
    ]);
  });
});

describe("transcriptCopyText", () => {
  it("writes one line per utterance, a blank line between them", () => {
    expect(transcriptCopyText("plain", { utterances }, { A: "Ada" })).toBe(
      "[00:05] Ada: Hello\n\n[00:10] B: Hi\n\n[00:20] Ada: Bye",
    );
  });

  it("leaves the name out when it resolves to nothing, and falls back to the plain transcript", () => {
    expect(transcriptCopyText("plain", { utterances: [{ speaker: "", start: 5, text: "Hello" }] }, {})).toBe(
      "[00:05] Hello",
    );
    expect(transcriptCopyText("plain", { utterances: [] }, {})).toBe("plain");
    expect(transcriptCopyText("", null, {})).toBeNull();
  });
});
