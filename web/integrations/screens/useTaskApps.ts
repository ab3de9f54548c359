// The task-apps screen's state: which apps are connected, the default app,
// the Linear team, and the steps that change them. Failures are told with the
// program's alert; what was shown before a failed step is shown again.
// What is connected is read through the server-state cache, which holds the
// screen's local changes too.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { failureText } from "../../common/server/result";
import { dataOf } from "../../common/server/serverState";
import { useAuth } from "../../common/session/AuthProvider";
import { PAGE_EVENTS } from "../../common/session/deepLinks";
import { createPendingFlows, oauthState } from "../../common/session/pendingFlow";
import { saveUserSettings } from "../../common/settings/userSettings";
import { DESKTOP_WORDS } from "../../common/text/desktopWords";
import { useAlert } from "../../common/ui/AlertProvider";
import { useLatest } from "../../common/ui/useLatest";
import { opener } from "../../shell/native";
import {
  connectTaskApp,
  disconnectTaskApp,
  getTaskConnections,
  integrationKeys,
  type LinearTeam,
  listLinearTeams,
  readStoredDefault,
  setLinearTeam,
} from "../integrationsApi";
import {
  addTaskToReminders,
  getRemindersAvailable,
  isAppleRemindersConnected,
  setAppleRemindersConnected,
} from "../reminders";
import { findTaskApp, TASK_APPS, type TaskApp, type TaskAppId } from "../taskApps";
import { buildTaskAuthUrl, taskAppClientSetUp } from "../taskAuthUrl";
import { firstConnected } from "./taskAppsView";

/** The page's own cloud sign-ins; they outlive a visit to another screen. */
const taskAppFlows = createPendingFlows<TaskAppId>();

export interface LinearTarget {
  id: string;
  name: string;
}

interface CallbackDetail {
  provider?: unknown;
  code?: unknown;
  state?: unknown;
}

const TEST_REMINDER = {
  title: "Nemba connected",
  notes: "Nemba can now add your action items here. You can delete this reminder.",
};

const teamOf = (row: { target_team_id: string | null; target_team_name: string | null }): LinearTarget | null =>
  row.target_team_id ? { id: row.target_team_id, name: row.target_team_name ?? "" } : null;

/** What the screen shows of the server: kept in the cache, where local changes edit it too. */
interface TaskAppsShown {
  available: boolean;
  connected: ReadonlySet<string>;
  connectionIds: Partial<Record<TaskAppId, string>>;
  team: LinearTarget | null;
  defaultApp: string | null;
  /** Apps are connected and no default is stored: the first of them is to become it. */
  defaultUnset: boolean;
}

const NOTHING_SHOWN: TaskAppsShown = {
  available: false,
  connected: new Set(),
  connectionIds: {},
  team: null,
  defaultApp: null,
  defaultUnset: false,
};

export function useTaskApps() {
  const userId = useAuth().user?.id ?? null;
  const client = useQueryClient();
  const showAlert = useAlert();
  const [busy, setBusy] = useState<TaskAppId | null>(null);
  const [teams, setTeams] = useState<LinearTeam[] | null>(null);
  const [teamsLoading, setTeamsLoading] = useState(false);
  const key = useMemo(() => integrationKeys.taskApps(userId ?? ""), [userId]);

  // Read by handlers that outlive a render (the callback, awaited steps).
  const shownNow = useCallback(() => client.getQueryData<TaskAppsShown>(key) ?? NOTHING_SHOWN, [client, key]);
  // A local change drops a read still on its way, so that an answer asked for before it cannot undo it.
  const change = useCallback(
    (edit: (shown: TaskAppsShown) => Partial<TaskAppsShown>) => {
      void client.cancelQueries({ queryKey: key, exact: true });
      client.setQueryData<TaskAppsShown>(key, (before = NOTHING_SHOWN) => ({ ...before, ...edit(before) }));
    },
    [client, key],
  );
  const showDefault = useCallback(
    (defaultApp: string | null) => change(() => ({ defaultApp, defaultUnset: false })),
    [change],
  );
  const showTeam = (team: LinearTarget | null) => change(() => ({ team }));
  const clearBusy = (id: TaskAppId) => setBusy((current) => (current === id ? null : current));
  // Default-app saves go out one after another, so the last choice is the one stored.
  const defaultSaves = useRef<Promise<unknown>>(Promise.resolve());
  const latestChoice = useRef(0);
  // Each write answers its result and never throws.
  const { mutateAsync: saveDefault } = useMutation({
    mutationFn: (id: string | null) => saveUserSettings({ defaultTaskProvider: id }),
  });
  const { mutateAsync: sendConnect } = useMutation({
    mutationFn: ({ id, code }: { id: TaskAppId; code: string }) => connectTaskApp(id, code),
  });
  const { mutateAsync: sendDisconnect } = useMutation({ mutationFn: disconnectTaskApp });
  const { mutateAsync: sendTeam } = useMutation({
    mutationFn: ({ connectionId, chosen }: { connectionId: string; chosen: LinearTeam }) =>
      setLinearTeam(connectionId, chosen.id, chosen.name),
  });

  const chooseDefault = useCallback(
    async (id: string | null) => {
      const previous = shownNow().defaultApp;
      const choice = ++latestChoice.current;
      showDefault(id);
      const saved = defaultSaves.current.then(() => saveDefault(id));
      defaultSaves.current = saved.catch(() => undefined);
      const { error } = await saved;
      if (error) {
        // A later choice is shown and on its way; only the latest puts the earlier one back.
        if (choice === latestChoice.current) showDefault(previous);
        showAlert("Failed to update your default task app.");
      }
    },
    [shownNow, showDefault, showAlert, saveDefault],
  );

  const markConnected = (id: TaskAppId) => {
    change(({ connected }) => ({ connected: new Set([...connected, id]) }));
    if (!shownNow().defaultApp) void chooseDefault(id);
  };

  // Read when shown, and again when the window comes back (the cache's rule).
  const { data: shown = NOTHING_SHOWN } = useQuery({
    queryKey: key,
    queryFn: async (): Promise<TaskAppsShown> => {
      const [isAvailable, rows, stored] = await Promise.all([
        getRemindersAvailable(),
        getTaskConnections(),
        readStoredDefault(userId),
      ]);
      const connected = new Set<string>();
      if (isAvailable && isAppleRemindersConnected()) connected.add("apple_reminders");
      const connectionIds: Partial<Record<TaskAppId, string>> = {};
      let team: LinearTarget | null = null;
      for (const row of rows) {
        const app = findTaskApp(row.provider);
        if (!app?.cloud) continue;
        connected.add(app.id);
        connectionIds[app.id] = row.id;
        if (app.id === "linear") team = teamOf(row);
      }
      return {
        available: isAvailable,
        connected,
        connectionIds,
        team,
        // An unreadable row says nothing of the stored choice: keep the one shown, never replace it.
        defaultApp: stored.read ? stored.value : shownNow().defaultApp,
        defaultUnset: stored.read && !stored.value && connected.size > 0,
      };
    },
  });
  const { available, connected, connectionIds, defaultApp, team, defaultUnset } = shown;
  useEffect(() => {
    if (defaultUnset) void chooseDefault(firstConnected(connected));
  }, [defaultUnset, connected, chooseDefault]);

  const connectReminders = async () => {
    if (!available) {
      showAlert(DESKTOP_WORDS.taskListOnlyInProgram);
      return;
    }
    setBusy("apple_reminders");
    const { error } = await addTaskToReminders(TEST_REMINDER);
    if (error) {
      showAlert(DESKTOP_WORDS.taskListConnectFailed);
    } else {
      setAppleRemindersConnected(true);
      markConnected("apple_reminders");
    }
    clearBusy("apple_reminders");
  };

  /** Opens the provider's sign-in in the system browser; the row stays busy until its callback. */
  const startSignIn = async (app: TaskApp) => {
    if (!taskAppClientSetUp(app.id)) {
      showAlert(`This build has no ${app.name} connection set up.`);
      return;
    }
    setBusy(app.id);
    const state = oauthState(app.id);
    taskAppFlows.start(app.id, state);
    try {
      await opener.openUrl(buildTaskAuthUrl(app.id, state));
    } catch {
      taskAppFlows.cancel(app.id);
      clearBusy(app.id);
      showAlert("Couldn't open the sign-in page.");
    }
  };

  const connect = (app: TaskApp) => (app.cloud ? startSignIn(app) : connectReminders());

  const finishSignIn = async (id: TaskAppId, code: string) => {
    setBusy(id);
    const { data: connection, error } = await sendConnect({ id, code });
    clearBusy(id);
    if (error || !connection) {
      showAlert(failureText(error, "Couldn't connect. Please try again."));
      return;
    }
    change((before) => ({
      connectionIds: { ...before.connectionIds, [id]: connection.id },
      team: id === "linear" ? teamOf(connection) : before.team,
    }));
    markConnected(id);
  };

  const onCallback = useLatest((detail: CallbackDetail) => {
    const app = typeof detail.provider === "string" ? findTaskApp(detail.provider) : undefined;
    if (!app?.cloud || typeof detail.code !== "string" || !detail.code) return;
    const state = typeof detail.state === "string" ? detail.state : null;
    if (!taskAppFlows.take(app.id, state)) {
      console.warn(`[task-apps] ignored a ${app.id} sign-in callback: no sign-in started here is waiting for it`);
      return;
    }
    void finishSignIn(app.id, detail.code);
  });

  useEffect(() => {
    const listener = (event: Event) => onCallback.current(((event as CustomEvent).detail ?? {}) as CallbackDetail);
    window.addEventListener(PAGE_EVENTS.taskCallback, listener);
    return () => window.removeEventListener(PAGE_EVENTS.taskCallback, listener);
  }, [onCallback]);

  const disconnect = async (app: TaskApp) => {
    const before = shownNow().connected;
    setBusy(app.id);
    if (app.cloud) {
      const connectionId = connectionIds[app.id];
      if (connectionId) {
        const { error } = await sendDisconnect(connectionId);
        if (error) {
          clearBusy(app.id);
          showAlert(error.message);
          return;
        }
      }
    } else {
      setAppleRemindersConnected(false);
    }
    clearBusy(app.id);
    change((shownBefore) => {
      const remaining = new Set(shownBefore.connected);
      remaining.delete(app.id);
      const { [app.id]: _gone, ...connectionIds } = shownBefore.connectionIds;
      return { connected: remaining, connectionIds, team: app.id === "linear" ? null : shownBefore.team };
    });
    if (shownNow().defaultApp === app.id) void chooseDefault(firstConnected(before, app.id));
  };

  const openTeams = async () => {
    const connectionId = connectionIds.linear;
    if (!connectionId) return;
    setTeamsLoading(true);
    try {
      setTeams(
        await client.fetchQuery({
          queryKey: integrationKeys.linearTeams(connectionId),
          queryFn: () => dataOf(listLinearTeams(connectionId)),
        }),
      );
    } catch (error) {
      showAlert((error as Error).message);
    } finally {
      setTeamsLoading(false);
    }
  };

  const chooseTeam = async (chosen: LinearTeam) => {
    const connectionId = connectionIds.linear;
    setTeams(null);
    if (!connectionId) return;
    const previous = shownNow().team;
    showTeam({ id: chosen.id, name: chosen.name });
    const { error } = await sendTeam({ connectionId, chosen });
    if (error) {
      showTeam(previous);
      showAlert(error.message);
    }
  };

  return {
    apps: TASK_APPS,
    available,
    connected,
    busy,
    defaultApp,
    team,
    /** The loaded teams while the team dialog is open, else null. */
    teams,
    teamsLoading,
    connect,
    disconnect,
    chooseDefault,
    openTeams,
    chooseTeam,
    closeTeams: () => setTeams(null),
  };
}
