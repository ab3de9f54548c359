// "/integrations": the integrations announced but not yet available, and
// where to ask for another one.
import "./integrations.css";
import { ExternalLink, MessageSquarePlus } from "lucide-react";
import { useAlert } from "../../common/ui/AlertProvider";
import { openOutside } from "../../common/ui/openOutside";
import { ScreenHeader } from "../../common/ui/ScreenHeader";
import { productSiteUrl } from "../../shell/config";
import { AppIcon } from "./AppIcon";

const ANNOUNCED = [
  {
    id: "slack",
    name: "Slack",
    description: "Post summaries and action items to channels",
    iconFile: "slack-icon.png",
  },
  { id: "notion", name: "Notion", description: "Sync meeting notes to your workspace", iconFile: "notion-icon.png" },
] as const;

export function IntegrationsScreen() {
  const showAlert = useAlert();
  return (
    <section className="screen-page integrations-screen" data-screen="integrations">
      <ScreenHeader
        back="/settings"
        backLabel="Settings"
        title="Integrations"
        lead="Push action items, summaries, and notes to your favorite tools."
      />

      <h2 className="integrations-section">Integrations</h2>
      <ul className="integrations-list">
        {ANNOUNCED.map((integration) => (
          <li key={integration.id}>
            <button
              type="button"
              className="integrations-row"
              onClick={() => showAlert(`${integration.name} integration is coming soon.`)}
            >
              <AppIcon file={integration.iconFile} name={integration.name} />
              <span className="integrations-text">
                <span className="integrations-name">{integration.name}</span>
                <span className="integrations-muted">{integration.description}</span>
              </span>
              <span className="integrations-tag">Soon</span>
            </button>
          </li>
        ))}
      </ul>

      <h2 className="integrations-section">Don't see yours?</h2>
      <button type="button" className="integrations-row" onClick={() => openOutside(`${productSiteUrl}/feedback`)}>
        <span className="integrations-icon">
          <MessageSquarePlus size={18} />
        </span>
        <span className="integrations-text">
          <span className="integrations-name">Request an Integration</span>
          <span className="integrations-muted">Let us know which tools you'd like to connect</span>
        </span>
        <ExternalLink size={16} aria-hidden />
      </button>
    </section>
  );
}
