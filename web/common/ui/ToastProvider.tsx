// Toasts: one short message at a time at the top of the window.
import { AlertTriangle, CheckCircle2, Info, X } from "lucide-react";
import { createContext, type ReactNode, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";

export type ToastStyle = "success" | "error" | "info";
interface Toast {
  id: number;
  text: string;
  style: ToastStyle;
}

export interface ToastApi {
  show: (text: string, style?: ToastStyle, durationMs?: number) => void;
  success: (text: string) => void;
  error: (text: string) => void;
  info: (text: string) => void;
}

const noop = () => undefined;
const ToastContext = createContext<ToastApi>({ show: noop, success: noop, error: noop, info: noop });

const LEAVE_MS = 250;
const defaultDuration = (style: ToastStyle) => (style === "error" ? 3200 : 2400);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toast, setToast] = useState<Toast | null>(null);
  const [visible, setVisible] = useState(false);
  const nextId = useRef(0);
  const currentId = useRef<number | null>(null);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const removeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const clearTimers = () => {
    if (hideTimer.current) clearTimeout(hideTimer.current);
    if (removeTimer.current) clearTimeout(removeTimer.current);
    hideTimer.current = removeTimer.current = null;
  };

  const hide = useCallback(() => {
    if (hideTimer.current) clearTimeout(hideTimer.current);
    hideTimer.current = null;
    setVisible(false);
    const leaving = currentId.current;
    removeTimer.current = setTimeout(() => {
      if (currentId.current === leaving) setToast(null);
    }, LEAVE_MS);
  }, []);

  const show = useCallback(
    (text: string, style: ToastStyle = "success", durationMs?: number) => {
      clearTimers();
      const id = ++nextId.current;
      currentId.current = id;
      setToast({ id, text, style });
      setVisible(false);
      requestAnimationFrame(() => {
        if (currentId.current === id) setVisible(true);
      });
      hideTimer.current = setTimeout(() => {
        if (currentId.current === id) hide();
      }, durationMs ?? defaultDuration(style));
    },
    [hide],
  );

  useEffect(() => clearTimers, []);

  const api = useMemo<ToastApi>(
    () => ({ show, success: (t) => show(t, "success"), error: (t) => show(t, "error"), info: (t) => show(t, "info") }),
    [show],
  );

  const Icon = toast?.style === "error" ? AlertTriangle : toast?.style === "info" ? Info : CheckCircle2;
  return (
    <ToastContext.Provider value={api}>
      {children}
      {toast && (
        <div className="toast-layer">
          <div role="status" className={`toast toast-${toast.style}${visible ? " toast-in" : ""}`} onClick={hide}>
            <Icon size={18} className="toast-icon" aria-hidden />
            <span className="toast-text">{toast.text}</span>
            <X size={14} className="toast-close" aria-hidden />
          </div>
        </div>
      )}
    </ToastContext.Provider>
  );
}

export function useToast(): ToastApi {
  return useContext(ToastContext);
}
