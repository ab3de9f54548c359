// The web UI's only door to the desktop shell. Inside the shell a bootstrap
// script defines window.__NEMBA_IPC__; in a plain browser it is absent and
// every window or event call here is skipped.

export type Payload = unknown;
export type EventHandler<T = Payload> = (payload: T) => void;
export type Unlisten = () => void;

interface ShellBridge {
  label: string;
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

export function isDesktopShell(): boolean {
  return typeof window !== "undefined" && window.__NEMBA_IPC__ !== undefined;
}

/** Calls a named command. Raw-bytes answers arrive as an ArrayBuffer; a failure rejects with the command's error text. */
export function invoke<T = unknown>(command: string, args?: Record<string, unknown> | ArrayBuffer | Uint8Array): Promise<T> {
  return bridge().invoke(command, args ?? {}) as Promise<T>;
}

/** Listens for a shell event in this window. */
export async function listen<T = Payload>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  const shell = bridge();
  let set = shell.listeners.get(event);
  const first = !set;
  if (!set) {
    set = new Set();
    shell.listeners.set(event, set);
  }
  set.add(handler as EventHandler);
  if (first) await shell.invoke("plugin:event|listen", { event });
  return () => {
    const current = shell.listeners.get(event);
    if (!current) return;
    current.delete(handler as EventHandler);
    if (current.size === 0) {
      shell.listeners.delete(event);
      void shell.invoke("plugin:event|unlisten", { event }).catch(() => undefined);
    }
  };
}

/**
 * Listens for several events at once, for a component's lifetime: the
 * returned stop removes every handler, also those whose registration is still
 * on its way (a component may unmount before the shell has answered).
 */
export function listenAll(handlers: Record<string, EventHandler>): Unlisten {
  let stopped = false;
  const stops: Unlisten[] = [];
  for (const [event, handler] of Object.entries(handlers)) {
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

/** Emits an event to every window that listens (this one included). */
export function emit(event: string, payload: Payload = null): Promise<void> {
  return invoke<void>("plugin:event|emit", { event, payload });
}

/** Emits an event to the window with the given label only. */
export function emitTo(target: string, event: string, payload: Payload = null): Promise<void> {
  return invoke<void>("plugin:event|emit_to", { target, event, payload });
}

export interface Position {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}
export interface Monitor {
  name: string | null;
  position: Position; // physical pixels
  size: Size; // physical pixels
  scaleFactor: number;
}

export interface WindowOptions {
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  resizable?: boolean;
  decorations?: boolean;
  transparent?: boolean;
  shadow?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  focus?: boolean;
  visible?: boolean;
  visibleOnAllWorkspaces?: boolean;
}

type Unit = "Logical" | "Physical";

/** A window of the program, named by its label. */
export class ShellWindow {
  constructor(readonly label: string) {}

  private call<T = void>(op: string, extra: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:window|${op}`, { label: this.label, ...extra });
  }

  show() { return this.call("show"); }
  hide() { return this.call("hide"); }
  close() { return this.call("close"); }
  minimize() { return this.call("minimize"); }
  unminimize() { return this.call("unminimize"); }
  toggleMaximize() { return this.call("toggle_maximize"); }
  setFocus() { return this.call("set_focus"); }
  startDragging() { return this.call("start_dragging"); }
  setAlwaysOnTop(value: boolean) { return this.call("set_always_on_top", { value }); }
  isVisible() { return this.call<boolean>("is_visible"); }
  scaleFactor() { return this.call<number>("scale_factor"); }
  outerPosition() { return this.call<Position>("outer_position"); }
  outerSize() { return this.call<Size>("outer_size"); }
  currentMonitor() { return this.call<Monitor | null>("current_monitor"); }
  setSize(size: Size, unit: Unit = "Logical") { return this.call("set_size", { value: { type: unit, ...size } }); }
  setPosition(position: Position, unit: Unit = "Logical") {
    return this.call("set_position", { value: { type: unit, ...position } });
  }

  /** Called with the window's new outer position (physical pixels) whenever it moves. */
  onMoved(handler: EventHandler<Position>): Promise<Unlisten> {
    return listen<{ label: string; position: Position }>("nemba://window-moved", (p) => {
      if (p.label === this.label) handler(p.position);
    });
  }
}

export const windows = {
  current(): ShellWindow {
    return new ShellWindow(bridge().label);
  },
  get(label: string): ShellWindow {
    return new ShellWindow(label);
  },
  async all(): Promise<ShellWindow[]> {
    const labels = await invoke<string[]>("plugin:window|get_all_windows");
    return labels.map((label) => new ShellWindow(label));
  },
  async create(label: string, options: WindowOptions): Promise<ShellWindow> {
    await invoke("plugin:webview|create_webview_window", { options: { label, ...options } });
    return new ShellWindow(label);
  },
};

export const monitors = {
  primary: () => invoke<Monitor | null>("plugin:window|primary_monitor"),
  available: () => invoke<Monitor[]>("plugin:window|available_monitors"),
  fromPoint: (x: number, y: number) => invoke<Monitor | null>("plugin:window|monitor_from_point", { x, y }),
};

export const opener = {
  openUrl: (url: string) => invoke<void>("plugin:opener|open_url", { url }),
  revealItemInDir: (path: string) => invoke<void>("plugin:opener|reveal_item_in_dir", { path }),
};

export const processControl = {
  exit: (code = 0) => invoke<void>("plugin:process|exit", { code }),
  restart: () => invoke<void>("plugin:process|restart"),
};

export const deepLinks = {
  getCurrent: () => invoke<string[] | null>("plugin:deep-link|get_current"),
  onOpenUrl(handler: EventHandler<string[]>): Promise<Unlisten> {
    return listen<string[]>("deep-link://new-url", handler);
  },
};

export const app = {
  version: () => invoke<string>("plugin:app|version"),
  name: () => invoke<string>("plugin:app|name"),
  identifier: () => invoke<string>("plugin:app|identifier"),
};
