// The providers around the whole main application (those of the signed-in
// part are in SignedInShell.tsx): a new service that screens share joins with
// one entry.
import type { ComponentType, ReactNode } from "react";
import { AuthProvider } from "../common/session/AuthProvider";
import { AlertProvider } from "../common/ui/AlertProvider";
import { ThemeProvider } from "../common/ui/ThemeProvider";
import { ToastProvider } from "../common/ui/ToastProvider";

export type Provider = ComponentType<{ children: ReactNode }>;

/** Around the whole main application, outermost first. */
export const APP_PROVIDERS: readonly Provider[] = [AuthProvider, ThemeProvider, ToastProvider, AlertProvider];

export function ProviderStack({ providers, children }: { providers: readonly Provider[]; children: ReactNode }) {
  return (
    <>
      {providers.reduceRight<ReactNode>(
        (inner, Wrap) => (
          <Wrap>{inner}</Wrap>
        ),
        children,
      )}
    </>
  );
}
