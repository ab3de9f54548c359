// The Calendars screen ("/calendars"): the connected Google and Outlook
// calendars, the browser sign-in that connects another, and disconnecting.
// The provider's code comes back as a "nemba" URL that the URL router turns
// into the page event heard here; only a callback of a sign-in this page
// started, and still waiting, is taken.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { CalendarDays, Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { PAGE_EVENTS } from "../../common/session/deepLinks";
import { createPendingFlows, oauthState } from "../../common/session/pendingFlow";
import { formatShortDateTime } from "../../common/text/formats";
import { ScreenHeader } from "../../common/ui/ScreenHeader";
import { calendarCallbackUrl, clientIdSetUp } from "../../shell/config";
import { opener } from "../../shell/native";
import type { CalendarConnection, CalendarProvider } from "../calendarTypes";
import { calendarService, meetingKeys } from "../meetingsApi";
import "./calendars.css";

const PROVIDERS: readonly CalendarProvider[] = ["google", "outlook"];
const NAMES: Record<CalendarProvider, string> = { google: "Google Calendar", outlook: "Outlook Calendar" };
const SET_UP: Record<CalendarProvider, boolean> = { google: clientIdSetUp.google, outlook: clientIdSetUp.microsoft };

const providerName = (provider: string) => `${provider.charAt(0).toUpperCase()}${provider.slice(1)} Calendar`;
const isProvider = (value: unknown): value is CalendarProvider => value === "google" || value === "outlook";

// The URL router already drops an empty state, so one that arrives here counts as none.
const calendarFlows = createPendingFlows<CalendarProvider>({ emptyStateIsNone: true });

function syncedLabel(at: string) {
  return formatShortDateTime(new Date(at));
}

interface CallbackDetail {
  provider?: unknown;
  code?: unknown;
  redirectUri?: unknown;
  state?: unknown;
}

function connectWithCode(provider: CalendarProvider, code: string, redirectUri: string) {
  return provider === "google"
    ? calendarService.connectGoogleWithCode(code, redirectUri)
    : calendarService.connectOutlookWithCode(code, redirectUri);
}

export function CalendarsScreen() {
  const client = useQueryClient();
  const read = useQuery({ queryKey: meetingKeys.connections(), queryFn: () => calendarService.getConnections() });
  const connections = read.data ?? [];
  const [connecting, setConnecting] = useState<CalendarProvider | null>(null);
  const [notSetUp, setNotSetUp] = useState<CalendarProvider | null>(null);
  // Both writes end with the connections read again, whatever their outcome.
  const reread = () => client.invalidateQueries({ queryKey: meetingKeys.connections() });
  const { mutateAsync: connectCode } = useMutation({
    mutationFn: ({ provider, code, redirectUri }: { provider: CalendarProvider; code: string; redirectUri: string }) =>
      connectWithCode(provider, code, redirectUri),
    onSettled: reread,
  });
  const disconnection = useMutation({
    mutationFn: (connection: CalendarConnection) => calendarService.disconnect(connection.id),
    onSettled: reread,
  });
  const disconnecting = disconnection.isPending ? disconnection.variables.id : null;

  useEffect(() => {
    const onCallback = async (event: Event) => {
      const { provider, code, redirectUri, state } = ((event as CustomEvent).detail ?? {}) as CallbackDetail;
      if (!isProvider(provider) || typeof code !== "string" || typeof redirectUri !== "string") return;
      // The code and the state are never written to the log.
      if (!calendarFlows.take(provider, typeof state === "string" ? state : null)) {
        console.warn(`[calendars] ignored a ${NAMES[provider]} callback: it answers no sign-in started here`);
        return;
      }
      setConnecting(provider);
      try {
        await connectCode({ provider, code, redirectUri });
      } catch (error) {
        console.error("Calendar OAuth failed:", error);
      } finally {
        setConnecting(null);
      }
    };
    const listener = (event: Event) => void onCallback(event);
    window.addEventListener(PAGE_EVENTS.calendarCallback, listener);
    return () => window.removeEventListener(PAGE_EVENTS.calendarCallback, listener);
  }, [connectCode]);

  const connect = (provider: CalendarProvider) => {
    if (!SET_UP[provider]) {
      setNotSetUp(provider);
      return;
    }
    setNotSetUp(null);
    setConnecting(provider);
    const state = oauthState(provider);
    calendarFlows.start(provider, state);
    const url =
      provider === "google"
        ? calendarService.buildGoogleAuthUrl(calendarCallbackUrl, state)
        : calendarService.buildOutlookAuthUrl(calendarCallbackUrl, state);
    opener.openUrl(url).catch((error: unknown) => {
      console.error("[calendars] could not open the browser:", error);
      calendarFlows.cancel(provider);
      setConnecting((current) => (current === provider ? null : current));
    });
  };

  const disconnect = (connection: CalendarConnection) => disconnection.mutateAsync(connection);

  const connected = new Set(connections.map((c) => c.provider));
  const missing = PROVIDERS.filter((p) => !connected.has(p));

  return (
    <section className="screen-page cal-screen" data-screen="calendars">
      <ScreenHeader back="/settings" backLabel="Settings" title="Manage Calendars" />
      {read.isPending ? (
        <div className="cal-center" aria-label="Loading calendars">
          <Loader2 size={22} className="spin" />
        </div>
      ) : (
        <>
          <ul className="cal-connections">
            {connections.map((connection, i) => (
              <li key={connection.id} className="cal-connection" style={{ animationDelay: `${i * 60}ms` }}>
                <span className={`cal-provider-mark ${connection.provider === "outlook" ? "outlook" : "google"}`}>
                  <CalendarDays size={18} />
                </span>
                <span className="cal-connection-text">
                  <span className="cal-connection-name">{providerName(connection.provider)}</span>
                  <span className="cal-muted">{connection.provider_email || "Connected"}</span>
                  {connection.last_synced_at && (
                    <span className="cal-muted">Last synced {syncedLabel(connection.last_synced_at)}</span>
                  )}
                </span>
                <button
                  type="button"
                  className="button secondary"
                  disabled={disconnecting === connection.id}
                  onClick={() => void disconnect(connection)}
                >
                  {disconnecting === connection.id && <Loader2 size={14} className="spin" />} Disconnect
                </button>
              </li>
            ))}
          </ul>
          {connections.length > 0 && missing.length > 0 && <h2 className="cal-subheading">Add Calendar</h2>}
          {missing.map((provider) => (
            <button
              key={provider}
              type="button"
              className="cal-add"
              disabled={connecting === provider}
              onClick={() => connect(provider)}
            >
              <span className={`cal-provider-mark ${provider}`}>
                {connecting === provider ? <Loader2 size={18} className="spin" /> : <CalendarDays size={18} />}
              </span>
              <span className="cal-connection-text">
                <span className="cal-connection-name">{NAMES[provider]}</span>
                <span className="cal-muted">Sync events from {NAMES[provider]}</span>
              </span>
            </button>
          ))}
          {notSetUp && (
            <p className="cal-not-set-up" role="status">
              This build has no {NAMES[notSetUp]} connection set up.
            </p>
          )}
          {missing.length === 0 && <p className="cal-muted cal-all">All supported calendars are connected</p>}
        </>
      )}
    </section>
  );
}
