// The web UI's only door to the desktop shell. Inside the shell a bootstrap
// script defines window.__NEMBA_IPC__; in a plain browser it is absent and
// every window or event call here is skipped. Commands and events are named
// only by their catalogue entries (catalogue.ts).
import {
  type BridgeEvent,
  type Command,
  type NoArgs,
  nativeEvents,
  type Position,
  type Size,
  shellCommands as sc,
  type Unit,
  type WindowOptions,
} from "./catalogue";

export type { Monitor, Position, Size, WindowOptions } from "./catalogue";

type Payload = unknown;
export type EventHandler<T = Payload> = (payload: T) => void;
export type Unlisten = () => void;

interface ShellBridge {
  label: string;
  /** Whether the window's transparent parts show what lies below it (false without a compositing manager). */
  seeThrough?: boolean;
  invoke(command: string, payload?: unknown): Promise<unknown>;
  listeners: Map<string, Set<EventHandler>>;
  dispatch(message: { event: string; payload: Payload }): void;
}

declare global {
  interface Window {
    __NEMBA_IPC__?: ShellBridge;
  }
}

function bridge(): ShellBridge {
  const found = window.__NEMBA_IPC__;
  if (!found) throw new Error("not running inside the desktop shell");
  return found;
}

/** Whether this window can be see-through where its page is transparent; a browser tab never is. */
export function windowIsSeeThrough(): boolean {
  return window.__NEMBA_IPC__?.seeThrough === true;
}

export function isDesktopShell(): boolean {
  return typeof window !== "undefined" && window.__NEMBA_IPC__ !== undefined;
}

/** The arguments a command's call takes: none for a command without arguments. */
export type CallArgs<A> = [A] extends [NoArgs] ? [] : [args: A];

export type Invoke = typeof invoke;

/**
 * Calls a named command. Raw-bytes answers arrive as an ArrayBuffer; a failure
 * rejects with the command's error text. Outside the shell the call rejects
 * too (never throws), so callers handle it where they handle every failure.
 */
export function invoke<A, R>(command: Command<A, R>, ...args: CallArgs<A>): Promise<R> {
  try {
    return bridge().invoke(command.name, args[0] ?? {}) as Promise<R>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Listens for a shell event in this window. */
export async function listen<T>(event: BridgeEvent<T>, handler: EventHandler<T>): Promise<Unlisten> {
  const shell = bridge();
  const name = event.name;
  let set = shell.listeners.get(name);
  const first = !set;
  if (!set) {
    set = new Set();
    shell.listeners.set(name, set);
  }
  set.add(handler as EventHandler);
  if (first) await shell.invoke(sc.eventListen.name, { event: name });
  return () => {
    const current = shell.listeners.get(name);
    if (!current) return;
    current.delete(handler as EventHandler);
    if (current.size === 0) {
      shell.listeners.delete(name);
      void shell.invoke(sc.eventUnlisten.name, { event: name }).catch(() => undefined);
    }
  };
}

/** One event and its handler, for `listenAll`. */
export interface Subscription {
  readonly event: BridgeEvent<unknown>;
  readonly handler: EventHandler;
}

export const on = <T>(event: BridgeEvent<T>, handler: EventHandler<T>): Subscription =>
  ({ event, handler }) as unknown as Subscription;

/**
 * Listens for several events at once, for a component's lifetime: the
 * returned stop removes every handler, also those whose registration is still
 * on its way (a component may unmount before the shell has answered).
 */
export function listenAll(subscriptions: readonly Subscription[]): Unlisten {
  let stopped = false;
  const stops: Unlisten[] = [];
  for (const { event, handler } of subscriptions) {
    listen(event, handler).then(
      (stop) => (stopped ? stop() : stops.push(stop)),
      () => undefined,
    );
  }
  return () => {
    stopped = true;
    stops.splice(0).forEach((stop) => stop());
  };
}

/** The payload an emit takes: none for an event without one. */
export type EmitPayload<T> = [T] extends [null] ? [] : [payload: T];

/** Emits an event to every window that listens (this one included). */
export async function emit<T>(event: BridgeEvent<T>, ...payload: EmitPayload<T>): Promise<void> {
  await invoke(sc.eventEmit, { event: event.name, payload: payload[0] ?? null });
}

/** A window of the program, named by its label. */
export class ShellWindow {
  constructor(readonly label: string) {}

  private get me() {
    return { label: this.label };
  }

  show() {
    return invoke(sc.windowShow, this.me);
  }
  hide() {
    return invoke(sc.windowHide, this.me);
  }
  close() {
    return invoke(sc.windowClose, this.me);
  }
  minimize() {
    return invoke(sc.windowMinimize, this.me);
  }
  unminimize() {
    return invoke(sc.windowUnminimize, this.me);
  }
  toggleMaximize() {
    return invoke(sc.windowToggleMaximize, this.me);
  }
  setFocus() {
    return invoke(sc.windowSetFocus, this.me);
  }
  startDragging() {
    return invoke(sc.windowStartDragging, this.me);
  }
  setAlwaysOnTop(value: boolean) {
    return invoke(sc.windowSetAlwaysOnTop, { ...this.me, value });
  }
  isVisible() {
    return invoke(sc.windowIsVisible, this.me);
  }
  scaleFactor() {
    return invoke(sc.windowScaleFactor, this.me);
  }
  outerPosition() {
    return invoke(sc.windowOuterPosition, this.me);
  }
  outerSize() {
    return invoke(sc.windowOuterSize, this.me);
  }
  currentMonitor() {
    return invoke(sc.windowCurrentMonitor, this.me);
  }
  setSize(size: Size, unit: Unit = "Logical") {
    return invoke(sc.windowSetSize, { ...this.me, value: { type: unit, ...size } });
  }
  setPosition(position: Position, unit: Unit = "Logical") {
    return invoke(sc.windowSetPosition, { ...this.me, value: { type: unit, ...position } });
  }

  /** Called with the window's new outer position (physical pixels) whenever it moves. */
  onMoved(handler: EventHandler<Position>): Promise<Unlisten> {
    return listen(nativeEvents.windowMoved, (p) => {
      if (p.label === this.label) handler(p.position);
    });
  }
}

/** A small floating window: no frame, see-through, above the others, out of the task bar, never taking focus. */
export const FLOATING_WINDOW: WindowOptions = {
  decorations: false,
  transparent: true,
  resizable: false,
  alwaysOnTop: true,
  skipTaskbar: true,
  focus: false,
  shadow: false,
  visibleOnAllWorkspaces: true,
};

export const windows = {
  current(): ShellWindow {
    return new ShellWindow(bridge().label);
  },
  get(label: string): ShellWindow {
    return new ShellWindow(label);
  },
  /** The labels of every window of the program. */
  labels: () => invoke(sc.windowGetAll),
  async all(): Promise<ShellWindow[]> {
    const labels = await invoke(sc.windowGetAll);
    return labels.map((label) => new ShellWindow(label));
  },
  async create(label: string, options: WindowOptions): Promise<ShellWindow> {
    await invoke(sc.webviewCreateWindow, { options: { label, ...options } });
    return new ShellWindow(label);
  },
};

export const monitors = {
  primary: () => invoke(sc.windowPrimaryMonitor),
  available: () => invoke(sc.windowAvailableMonitors),
  fromPoint: (x: number, y: number) => invoke(sc.windowMonitorFromPoint, { x, y }),
};

export const opener = {
  openUrl: (url: string) => invoke(sc.openerOpenUrl, { url }),
  revealItemInDir: (path: string) => invoke(sc.openerRevealItemInDir, { path }),
};

export const processControl = {
  exit: (code = 0) => invoke(sc.processExit, { code }),
  restart: () => invoke(sc.processRestart),
};

export const deepLinks = {
  getCurrent: () => invoke(sc.deepLinkGetCurrent),
  onOpenUrl(handler: EventHandler<string[]>): Promise<Unlisten> {
    return listen(nativeEvents.deepLinkNewUrl, handler);
  },
};

export const app = {
  version: () => invoke(sc.appVersion),
  name: () => invoke(sc.appName),
  identifier: () => invoke(sc.appIdentifier),
};
