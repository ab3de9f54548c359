// The developer screens: API keys and the webhook endpoint.
export { DevelopersScreen } from "./DevelopersScreen";
export { WebhooksScreen } from "./WebhooksScreen";
