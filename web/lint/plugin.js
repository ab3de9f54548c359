// The tree's own lint rules.
import { fileURLToPath } from "node:url";
import { catalogueNamesRule } from "./catalogueNames.js";
import { iconButtons } from "./iconButtons.js";
import { layers } from "./layers.js";

const cataloguePath = fileURLToPath(new URL("../shell/catalogue.ts", import.meta.url));

export const nembaPlugin = {
  meta: { name: "nemba" },
  rules: { layers, "catalogue-names": catalogueNamesRule(cataloguePath), "icon-buttons": iconButtons },
};
