// The provider lists of the main application: a new service that screens
// share joins with one entry.
import type { ComponentType, ReactNode } from "react";
import { AlertProvider } from "../common/AlertProvider";
import { AuthProvider } from "../common/AuthProvider";
import { ThemeProvider } from "../common/ThemeProvider";
import { ToastProvider } from "../common/ToastProvider";
import { RecordingProvider } from "../recording/RecordingProvider";
import { TaskSlotsProvider } from "../tasks";
import { SharingProvider } from "../sharing";
import { UpdaterProvider } from "../updater";
import { CalendarPlacesProvider } from "../meetings";

export type Provider = ComponentType<{ children: ReactNode }>;

/** Around the whole main application, outermost first. */
export const APP_PROVIDERS: readonly Provider[] = [AuthProvider, ThemeProvider, ToastProvider, AlertProvider];

/** Around the signed-in layout, outermost first. */
export const SIGNED_IN_PROVIDERS: readonly Provider[] = [
  UpdaterProvider,
  CalendarPlacesProvider,
  RecordingProvider,
  TaskSlotsProvider,
  SharingProvider,
];

export function ProviderStack({ providers, children }: { providers: readonly Provider[]; children: ReactNode }) {
  return <>{providers.reduceRight<ReactNode>((inner, Wrap) => <Wrap>{inner}</Wrap>, children)}</>;
}
