// @vitest-environment node
// The tree's own lint rules, run through the real configuration on small
// sources placed (in name only) in the folders they speak of.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";
import { circles, importGraph } from "./importCycles.js";
import { featureCycle } from "./layers.js";

const webDir = fileURLToPath(new URL("..", import.meta.url));
const eslint = new ESLint({ cwd: webDir });

// Loading the configuration and its plug-ins takes seconds on a busy machine.
beforeAll(() => eslint.lintText("", { filePath: `${webDir}app/warm.ts` }), 120_000);

async function refusals(file: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(source, { filePath: `${webDir}${file}` });
  return result.messages.map((m) => m.ruleId ?? m.message);
}

describe("folder layers", () => {
  it.each<[string, string, boolean]>([
    ["shell/x.ts", "../common/useLatest", false],
    ["common/x.ts", "../shell/native", true],
    ["common/x.ts", "../recording/types", false],
    ["recording/x.ts", "../common/useLatest", true],
    ["recording/x.ts", "../auth/LoginScreen", false],
    ["recording/x.ts", "../app/routes", false],
    ["recording/upload/x.ts", "../types", true],
    ["notes/x.ts", "../recording", true],
    ["notes/x.ts", "../recording/index", true],
    ["notes/x.ts", "../recording/upload", false],
    ["notes/x.ts", "../recording/upload/index", false],
    ["notes/x.ts", "../recording/controller", false],
    ["notes/feed/x.ts", "../../recording", true],
    ["recording/x.ts", "../notes", false],
    ["recording/x.ts", "../notes/index", false],
    ["speakers/x.ts", "../sharing", false],
    ["app/x.ts", "../recording/controller", true],
    ["recording/x.test.ts", "../testing/render", true],
    ["shell/x.test.ts", "../testing/commandKey", true],
    ["common/x.test.tsx", "../testing/render", true],
    ["testing/x.ts", "../shell/catalogue", true],
    ["recording/x.ts", "../testing/render", false],
    ["app/x.ts", "../testing/fakeBackend", false],
  ])("%s importing %s: allowed %s", async (file, spec, allowed) => {
    const found = await refusals(file, `import { x } from "${spec}";\nexport const y = x;\n`);
    expect(found).toEqual(allowed ? [] : ["nemba/layers"]);
  });
});

describe("the feature map", () => {
  it.each<[Record<string, string[]>, string[] | null]>([
    [{ notes: ["recording"], tasks: ["notes", "integrations"] }, null],
    [{ a: ["b"], b: ["c"], c: ["a"] }, ["a", "b", "c", "a"]],
    [{ a: ["b"], b: ["b"] }, ["b", "b"]],
    [{}, null],
  ])("%j goes round: %j", (uses, cycle) => {
    expect(featureCycle(uses)).toEqual(cycle);
  });
});

describe("import circles", () => {
  const graph = (edges: Record<string, string[]>) =>
    new Map(Object.entries(edges).map(([from, to]) => [from, new Set(to)]));
  it.each<[Record<string, string[]>, string[][]]>([
    [{ a: ["b"], b: ["c"], c: [] }, []],
    [{ a: ["b"], b: ["c"], c: ["a"], d: ["a"] }, [["a", "b", "c"]]],
    [{ a: ["a"], b: [] }, [["a"]]],
  ])("%j: %j", (edges, expected) => {
    expect(circles(graph(edges))).toEqual(expected);
  });

  it("are found among real modules, type-only, multi-line and dynamic imports included, tests left out", () => {
    const root = mkdtempSync(path.join(tmpdir(), "nemba-circles-"));
    try {
      mkdirSync(path.join(root, "feature"));
      writeFileSync(path.join(root, "feature", "a.ts"), 'import {\n  b,\n} from "./b";\nexport const a = b;\n');
      writeFileSync(
        path.join(root, "feature", "b.ts"),
        'import type { A } from "./a";\nexport const b = 1 as unknown as A;\n',
      );
      writeFileSync(
        path.join(root, "feature", "c.ts"),
        'import { b } from "./b";\nexport const c = b;\nexport const later = () => import("./d");\n',
      );
      writeFileSync(path.join(root, "feature", "d.ts"), 'import { c } from "./c";\nexport const d = c;\n');
      writeFileSync(
        path.join(root, "feature", "a.test.ts"),
        'import { a } from "./a";\nimport { t } from "./a.test";\n',
      );
      const found = circles(importGraph(root)).map((part) => part.map((file: string) => path.basename(file)).sort());
      expect(found).toEqual([
        ["a.ts", "b.ts"],
        ["c.ts", "d.ts"],
      ]);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});

describe("icon-only buttons", () => {
  it.each<[string, boolean]>([
    ['<button type="button" aria-label="Close"><X size={16} /></button>', false],
    ['<button type="button" title="Later" aria-label="Later">\n  <X size={14} aria-hidden />\n</button>', false],
    ['<button type="button"><Sparkles size={14} /> Generate Notes</button>', true],
    ['<button type="button"><Share2 size={16} /><span>Open</span></button>', true],
    ['<button type="button"><RowBody title="Theme" /></button>', true],
    ['<IconButton label="Close"><X size={16} /></IconButton>', true],
  ])("%s: allowed %s", async (jsx, allowed) => {
    const found = await refusals("notes/x.tsx", `export const b = (\n  ${jsx}\n);\n`);
    expect(found).toEqual(allowed ? [] : ["nemba/icon-buttons"]);
  });
});

describe("bridge names", () => {
  it("are refused outside the catalogue, as strings and in templates", async () => {
    const source =
      'export const a = "stop_recording";\nexport const b = `plugin:window|show`;\nexport const c = "stop recording";\n';
    expect(await refusals("recording/x.ts", source)).toEqual(["nemba/catalogue-names", "nemba/catalogue-names"]);
  });
});

describe("script dialogs", () => {
  it("are refused: messages go through the program's alert", async () => {
    const source = 'export const tell = () => window.alert("Saved.");\nexport const ask = () => confirm("Sure?");\n';
    expect(await refusals("integrations/x.ts", source)).toEqual(["no-alert", "no-alert"]);
  });
});
