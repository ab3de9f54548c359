// @vitest-environment node
// The catalogue against the native program: the names its router serves, the
// "plugin:…|…" commands its shell implements and the events it emits, as
// `nemba-driver --catalogue` prints them. CTest runs this with NEMBA_DRIVER
// set to the driver it built; without it only the comparison itself is tested.
import { spawnSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { commands, nativeEvents, shellCommands } from "./catalogue";

interface NativeNames {
  commands: string[];
  shellCommands: string[];
  events: string[];
}

interface CatalogueNames {
  commands: string[];
  shellCommands: string[];
  nativeEvents: string[];
}

const namesOf = (table: Record<string, { name: string }>) => Object.values(table).map((entry) => entry.name);

const ours: CatalogueNames = {
  commands: namesOf(commands),
  shellCommands: namesOf(shellCommands),
  nativeEvents: namesOf(nativeEvents),
};

/** Every name that one side has and the other lacks, as lines a reader can act on. */
function mismatches(native: NativeNames, catalogue: CatalogueNames): string[] {
  const missing = (names: string[], from: string[]) => names.filter((name) => !from.includes(name));
  return [
    ...missing(native.commands, catalogue.commands).map((n) => `native command "${n}" is missing from the catalogue`),
    ...missing(catalogue.commands, native.commands).map(
      (n) => `catalogue command "${n}" is not in the native command table`,
    ),
    ...missing(catalogue.shellCommands, native.shellCommands).map(
      (n) => `catalogue shell command "${n}" is not implemented by the shell`,
    ),
    ...missing(native.events, catalogue.nativeEvents).map((n) => `native event "${n}" is missing from the catalogue`),
    ...missing(catalogue.nativeEvents, native.events).map(
      (n) => `catalogue event "${n}" is never emitted by the native program`,
    ),
  ];
}

const isNameList = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every((v) => typeof v === "string");

function nativeCatalogue(driver: string): NativeNames {
  const run = spawnSync(driver, ["--catalogue"], { input: "", encoding: "utf8", timeout: 30_000 });
  const said = `exit ${run.status ?? run.signal}; stdout: ${JSON.stringify(run.stdout?.slice(0, 400))}; stderr: ${JSON.stringify(run.stderr?.slice(-400))}`;
  if (run.error) throw new Error(`could not run ${driver} --catalogue: ${run.error.message}`);
  let parsed: unknown = null;
  try {
    parsed = JSON.parse(run.stdout);
  } catch {
    // Reported below with what the driver said.
  }
  const names = parsed as Partial<NativeNames> | null;
  if (
    run.status !== 0 ||
    !names ||
    !isNameList(names.commands) ||
    !isNameList(names.shellCommands) ||
    !isNameList(names.events)
  ) {
    throw new Error(
      `${driver} --catalogue did not print {"commands": [...], "shellCommands": [...], "events": [...]} (${said})`,
    );
  }
  return names as NativeNames;
}

describe("catalogue comparison", () => {
  it("names every kind of mismatch and nothing else", () => {
    const native = {
      commands: ["alpha", "beta"],
      shellCommands: ["plugin:x|one", "plugin:x|two"],
      events: ["e:one", "e:two"],
    };
    const catalogue = {
      commands: ["alpha", "gamma"],
      shellCommands: ["plugin:x|one", "plugin:x|tree"],
      nativeEvents: ["e:one", "e:too"],
    };
    expect(mismatches(native, catalogue)).toEqual([
      'native command "beta" is missing from the catalogue',
      'catalogue command "gamma" is not in the native command table',
      'catalogue shell command "plugin:x|tree" is not implemented by the shell',
      'native event "e:two" is missing from the catalogue',
      'catalogue event "e:too" is never emitted by the native program',
    ]);
    expect(
      mismatches(native, {
        commands: ["beta", "alpha"],
        shellCommands: ["plugin:x|two"],
        nativeEvents: ["e:two", "e:one"],
      }),
    ).toEqual([]);
  });
});

const driver = process.env.NEMBA_DRIVER;

describe.runIf(driver)("the catalogue against the native program", () => {
  it("has every native command, shell command and event, and no name the native side lacks", () => {
    expect(mismatches(nativeCatalogue(driver!), ours)).toEqual([]);
  });
});
