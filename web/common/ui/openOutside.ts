// Opens an address outside the program: in the system browser through the
// shell's opener, or, where that fails (outside the desktop shell), in a new
// browser window that gets no handle back to this page.
import { opener } from "../../shell/native";

export function openOutside(url: string): void {
  opener.openUrl(url).catch(() => {
    window.open(url, "_blank", "noopener,noreferrer");
  });
}
