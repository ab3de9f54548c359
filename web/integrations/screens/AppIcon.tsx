// A task app's or integration's icon; one that does not load leaves an empty
// tile rather than a broken image.
import { iconUrl } from "../taskApps";

export function AppIcon({ file }: { file: string }) {
  return (
    <span className="integrations-icon">
      <img src={iconUrl(file)} alt="" onError={(event) => (event.currentTarget.style.visibility = "hidden")} />
    </span>
  );
}
