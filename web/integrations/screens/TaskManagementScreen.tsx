// "/reminders": connect and disconnect the task apps, pick the Linear team
// issues are filed into, and choose the default app of the one-press send.
import "./integrations.css";
import { Check, ChevronRight, Loader2, Plus } from "lucide-react";
import { useState } from "react";
import { DESKTOP_WORDS } from "../../common/text/desktopWords";
import { ConfirmDialog } from "../../common/ui/ConfirmDialog";
import { ScreenHeader } from "../../common/ui/ScreenHeader";
import type { TaskApp } from "../taskApps";
import { AppIcon } from "./AppIcon";
import { LinearTeamDialog } from "./LinearTeamDialog";
import { disconnectMessage, statusLine } from "./taskAppsView";
import { useTaskApps } from "./useTaskApps";

export function TaskManagementScreen() {
  const taskApps = useTaskApps();
  const { apps, available, connected, busy, defaultApp, team } = taskApps;
  const [confirming, setConfirming] = useState<TaskApp | null>(null);
  const connectedApps = apps.filter((app) => connected.has(app.id));

  const press = (app: TaskApp) => {
    if (connected.has(app.id)) setConfirming(app);
    else void taskApps.connect(app);
  };

  return (
    <section className="screen-page integrations-screen" data-screen="reminders">
      <ScreenHeader
        back="/settings"
        backLabel="Settings"
        title="Task Management"
        lead="Push your action items to a task app or file them as issues with one tap."
      />

      <h2 className="integrations-section">Task apps</h2>
      <ul className="integrations-list">
        {apps.map((app) => {
          const unavailable = app.macOnly && !available;
          const isConnected = connected.has(app.id);
          return (
            <li key={app.id}>
              <button
                type="button"
                className={`integrations-row${unavailable ? " dimmed" : ""}`}
                data-app={app.id}
                disabled={busy === app.id || unavailable}
                onClick={() => press(app)}
              >
                <AppIcon file={app.iconFile} name={app.name} />
                <span className="integrations-text">
                  <span className="integrations-name">
                    {app.name}
                    {unavailable && <span className="integrations-tag">{DESKTOP_WORDS.taskListUnavailableTag}</span>}
                  </span>
                  <span className="integrations-muted">
                    {statusLine(app, { available, connected: isConnected, teamName: team?.name || null })}
                  </span>
                </span>
                {busy === app.id ? (
                  <Loader2 size={16} className="spin" aria-label="Working" />
                ) : isConnected ? (
                  <span className="integrations-danger">Disconnect</span>
                ) : (
                  <Plus size={16} aria-hidden />
                )}
              </button>
            </li>
          );
        })}
      </ul>

      {connected.has("linear") && (
        <>
          <h2 className="integrations-section">Linear team</h2>
          <button type="button" className="integrations-row" onClick={() => void taskApps.openTeams()}>
            <span className="integrations-text">
              <span className="integrations-name">Target team</span>
              <span className="integrations-muted">{team?.name || "Choose a team"}</span>
            </span>
            {taskApps.teamsLoading ? (
              <Loader2 size={16} className="spin" aria-label="Loading teams" />
            ) : (
              <ChevronRight size={16} aria-hidden />
            )}
          </button>
        </>
      )}

      {connectedApps.length > 0 && (
        <>
          <h2 className="integrations-section">Default app</h2>
          <ul className="integrations-list" aria-label="Default app">
            {connectedApps.map((app) => (
              <li key={app.id}>
                <button
                  type="button"
                  className="integrations-row"
                  data-default-app={app.id}
                  aria-pressed={defaultApp === app.id}
                  onClick={() => void taskApps.chooseDefault(app.id)}
                >
                  <AppIcon file={app.iconFile} name={app.name} />
                  <span className="integrations-text">
                    <span className="integrations-name">{app.name}</span>
                  </span>
                  {defaultApp === app.id && <Check size={16} aria-label="Default" />}
                </button>
              </li>
            ))}
          </ul>
          <p className="integrations-muted">
            The default app is used by the quick “Add” button on each action. Your choice syncs across your devices.
          </p>
        </>
      )}

      {taskApps.teams && (
        <LinearTeamDialog
          teams={taskApps.teams}
          currentId={team?.id ?? null}
          onChoose={(t) => void taskApps.chooseTeam(t)}
          onClose={taskApps.closeTeams}
        />
      )}

      <ConfirmDialog
        open={confirming !== null}
        title="Disconnect"
        message={confirming ? disconnectMessage(confirming) : ""}
        confirmLabel="Disconnect"
        variant="danger"
        onCancel={() => setConfirming(null)}
        onConfirm={() => {
          const app = confirming;
          setConfirming(null);
          if (app) void taskApps.disconnect(app);
        }}
      />
    </section>
  );
}
