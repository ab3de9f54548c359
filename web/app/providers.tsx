// The providers around the whole main application (those of the signed-in
// part are in SignedInShell.tsx): a new service that screens share joins with
// one entry.
import type { ComponentType, ReactNode } from "react";
import { AlertProvider } from "../common/AlertProvider";
import { AuthProvider } from "../common/AuthProvider";
import { ThemeProvider } from "../common/ThemeProvider";
import { ToastProvider } from "../common/ToastProvider";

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
