// @vitest-environment node
// The tree's own lint rules, run through the real configuration on small
// sources placed (in name only) in the folders they speak of.
import { ESLint } from "eslint";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";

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
    ["notes/x.ts", "../recording/upload", true],
    ["notes/x.ts", "../recording/upload/index", true],
    ["notes/x.ts", "../recording/controller", false],
    ["app/x.ts", "../recording/controller", true],
  ])("%s importing %s: allowed %s", async (file, spec, allowed) => {
    const found = await refusals(file, `import { x } from "${spec}";\nexport const y = x;\n`);
    expect(found).toEqual(allowed ? [] : ["nemba/layers"]);
  });
});

describe("bridge names", () => {
  it("are refused outside the catalogue, as strings and in templates", async () => {
    const source = 'export const a = "stop_recording";\nexport const b = `plugin:window|show`;\nexport const c = "stop recording";\n';
    expect(await refusals("recording/x.ts", source)).toEqual(["nemba/catalogue-names", "nemba/catalogue-names"]);
  });
});

describe("script dialogs", () => {
  it("are refused: messages go through the program's alert", async () => {
    const source = 'export const tell = () => window.alert("Saved.");\nexport const ask = () => confirm("Sure?");\n';
    expect(await refusals("integrations/x.ts", source)).toEqual(["no-alert", "no-alert"]);
  });
});
