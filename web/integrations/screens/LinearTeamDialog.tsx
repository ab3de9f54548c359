// "Choose team": the Linear teams issues can be filed into.
import { Check } from "lucide-react";
import { DialogActions } from "../../common/ui/DialogActions";
import { DialogHeader } from "../../common/ui/DialogHeader";
import { Modal } from "../../common/ui/Modal";
import type { LinearTeam } from "../integrationsApi";

export interface LinearTeamDialogProps {
  teams: readonly LinearTeam[];
  currentId: string | null;
  onChoose: (team: LinearTeam) => void;
  onClose: () => void;
}

export function LinearTeamDialog({ teams, currentId, onChoose, onClose }: LinearTeamDialogProps) {
  return (
    <Modal label="Choose team" onClose={onClose}>
      <DialogHeader title="Choose team" />
      <p className="integrations-muted">Issues from your actions will be filed into this team.</p>
      {teams.length === 0 ? (
        <p className="integrations-muted">No teams found.</p>
      ) : (
        <ul className="integrations-list">
          {teams.map((team) => (
            <li key={team.id}>
              <button type="button" className="integrations-row" onClick={() => onChoose(team)}>
                <span className="integrations-tag">{team.key}</span>
                <span className="integrations-text">
                  <span className="integrations-name">{team.name}</span>
                </span>
                {team.id === currentId && <Check size={16} aria-label="Current team" />}
              </button>
            </li>
          ))}
        </ul>
      )}
      <DialogActions onCancel={onClose} />
    </Modal>
  );
}
