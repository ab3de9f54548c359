// @vitest-environment node
// No text of the program names another desktop's computer, settings pages,
// file manager or task app: every string and JSX text of web/ and every string
// of native/ and config/ is read (comments and identifiers are not texts) and
// searched for those words. The words this desktop uses instead live in
// web/common/desktopWords.ts.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const repo = fileURLToPath(new URL("../..", import.meta.url));

const OTHER_DESKTOP = [
  /\bMac\b/,
  /\bmacOS\b/i,
  /\bOS X\b/,
  /\bFinder\b/,
  /\bSystem (Settings|Preferences)\b/,
  /\bPrivacy & Security\b/,
  /\bAutomation\b/,
  /\bDock\b/,
  /\bmenu ?bar\b/i,
  /\bApple\b/,
  /\bReminders\b/,
  /\bAppleScript\b/i,
  /\bosascript\b/,
  /\bCore Audio\b/,
  /\bx-apple\./,
];

/** Texts that carry such a word for a reason of their own. */
const ALLOWED: readonly { file: string; text: string }[] = [
  // The Apple ID sign-in works on the web whatever desktop runs the program.
  { file: "web/auth/loginSteps.tsx", text: "Continue with Apple" },
  // The notification settings' section of reminder notifications, not a task app.
  { file: "web/notifications/NotificationSettingsScreen.tsx", text: "Reminders" },
];

interface Text {
  line: number;
  text: string;
}

const decodeEntities = (text: string) => text.replace(/&amp;/g, "&").replace(/&nbsp;/g, " ");

/** The string literals, template pieces and JSX texts of a TypeScript source. */
function tsTexts(name: string, source: string): Text[] {
  const file = ts.createSourceFile(
    name,
    source,
    ts.ScriptTarget.Latest,
    true,
    name.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS,
  );
  const found: Text[] = [];
  const add = (node: ts.Node, text: string) => {
    if (text.trim())
      found.push({ line: file.getLineAndCharacterOfPosition(node.getStart(file)).line + 1, text: text.trim() });
  };
  const visit = (node: ts.Node) => {
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) return;
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) add(node, node.text);
    else if (ts.isTemplateExpression(node)) {
      add(node.head, node.head.text);
      for (const span of node.templateSpans) add(span.literal, span.literal.text);
    } else if (ts.isJsxText(node)) add(node, decodeEntities(node.text));
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

/** The string literals of a C or C++ source, raw strings included; comments and character literals are skipped. */
function cppTexts(source: string): Text[] {
  const found: Text[] = [];
  let line = 1;
  let i = 0;
  const take = (start: number, end: number, text: string) => {
    const at = line;
    for (let k = start; k < end; k++) if (source[k] === "\n") line++;
    if (text.trim()) found.push({ line: at, text: text.trim() });
  };
  while (i < source.length) {
    const c = source[i];
    if (c === "\n") {
      line++;
      i++;
    } else if (source.startsWith("//", i)) {
      while (i < source.length && source[i] !== "\n") i++;
    } else if (source.startsWith("/*", i)) {
      const end = source.indexOf("*/", i + 2);
      const stop = end < 0 ? source.length : end + 2;
      take(i, stop, "");
      i = stop;
    } else if (/^(?:u8|u|U|L)?R"/.test(source.slice(i, i + 4)) && !/\w/.test(source[i - 1] ?? "")) {
      const open = source.indexOf('"', i);
      const paren = source.indexOf("(", open);
      const delimiter = source.slice(open + 1, paren);
      const close = source.indexOf(`)${delimiter}"`, paren);
      const stop = close < 0 ? source.length : close + delimiter.length + 2;
      take(i, stop, source.slice(paren + 1, close < 0 ? source.length : close));
      i = stop;
    } else if (c === '"') {
      let j = i + 1;
      let text = "";
      while (j < source.length && source[j] !== '"' && source[j] !== "\n") {
        if (source[j] === "\\") {
          text += source[j + 1] === "n" ? "\n" : (source[j + 1] ?? "");
          j += 2;
        } else text += source[j++];
      }
      take(i, j + 1, text);
      i = j + 1;
    } else if (c === "'" && !/[0-9A-Fa-f]/.test(source[i - 1] ?? "")) {
      // A character literal ('"', '\'', 'a'); a quote after a digit separates digits.
      let j = i + 1;
      while (j < source.length && source[j] !== "'" && source[j] !== "\n") j += source[j] === "\\" ? 2 : 1;
      i = j + 1;
    } else i++;
  }
  return found;
}

/** A log line's bracketed tag ("[Reminders] …") names the module, not a place on the desktop. */
const withoutTag = (text: string) => text.replace(/^\[[^\]]*\]\s*/, "");

function otherDesktopWords(file: string, texts: readonly Text[]): string[] {
  return texts
    .filter(({ text }) => !ALLOWED.some((allowed) => allowed.file === file && allowed.text === text))
    .filter(({ text }) => OTHER_DESKTOP.some((word) => word.test(withoutTag(text))))
    .map(({ line, text }) => `${file}:${line}: ${JSON.stringify(text)}`);
}

const SKIPPED_FOLDERS = new Set(["node_modules", "dist", "tests", "testing", "lint", "build"]);
const isTest = (name: string) => /\.test\.tsx?$/.test(name) || /_test\.(cpp|h)$/.test(name);

function sourceFiles(folder: string, pattern: RegExp): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return SKIPPED_FOLDERS.has(entry.name) ? [] : sourceFiles(path, pattern);
    return pattern.test(entry.name) && !isTest(entry.name) ? [path] : [];
  });
}

describe("the words of another desktop", () => {
  it.each<[string, string, string[]]>([
    [
      "comments, identifiers, stored values and imports are no texts",
      `// Shown on a Mac\nimport { AppleMark } from "./Apple";\nconst macOnly = true;\nconst id = "apple_reminders";\nconst key = "nemba.reminders.appleConnected.v1";`,
      [],
    ],
    [
      "strings, templates and JSX texts are",
      'const a = "Open Finder";\nconst b = `Connected on this ${"Mac"}`;\nconst c = <p>Check System Settings → Privacy &amp; Security.</p>;',
      ['x.tsx:1: "Open Finder"', 'x.tsx:2: "Mac"', 'x.tsx:3: "Check System Settings → Privacy & Security."'],
    ],
    ["a text may say reminder as a word", 'const d = "Action item reminders";', []],
  ])("TypeScript: %s", (_, source, expected) => {
    expect(otherDesktopWords("x.tsx", tsTexts("x.tsx", source))).toEqual(expected);
  });

  it.each<[string, string, string[]]>([
    ["comments and a log line's tag are no texts", '// Finder opens it\n/* on a Mac */ log("[Reminders] added");', []],
    [
      "strings, raw strings and texts after a character literal are",
      `char q = '"'; f("the Dock");\nauto s = R"x(in the menu bar)x";`,
      ['x.cpp:1: "the Dock"', 'x.cpp:2: "in the menu bar"'],
    ],
    ["a digit separator is no character literal", 'int n = 1\'000; f("macOS");', ['x.cpp:1: "macOS"']],
  ])("C++: %s", (_, source, expected) => {
    expect(otherDesktopWords("x.cpp", cppTexts(source))).toEqual(expected);
  });

  it("none is left in web/, native/ or config/", () => {
    const web = sourceFiles(join(repo, "web"), /\.tsx?$/).map((path) => {
      const file = relative(repo, path);
      return otherDesktopWords(file, tsTexts(file, readFileSync(path, "utf8")));
    });
    const native = [join(repo, "native"), join(repo, "config")]
      .flatMap((folder) => sourceFiles(folder, /\.(cpp|cc|h|hpp|c)$/))
      .map((path) => otherDesktopWords(relative(repo, path), cppTexts(readFileSync(path, "utf8"))));
    expect([...web, ...native].flat()).toEqual([]);
  });
});
