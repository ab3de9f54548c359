// For unit tests with a scripted shell: names a command by its catalogue key
// ("stopRecording"), so that tests script and read calls without bare names.
import { type Command, commands } from "../shell/catalogue";

export type CommandKey = keyof typeof commands;

export function commandKey(command: Command<unknown, unknown>): CommandKey {
  const found = (Object.keys(commands) as CommandKey[]).find((key) => commands[key] === command);
  if (!found) throw new Error(`not a command of the catalogue: ${command.name}`);
  return found;
}
