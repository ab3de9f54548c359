// The tree's own lint rules.
import { fileURLToPath } from "node:url";
import { catalogueNamesRule } from "./catalogueNames.js";
import { layers } from "./layers.js";

const cataloguePath = fileURLToPath(new URL("../shell/catalogue.ts", import.meta.url));

export const nembaPlugin = {
  meta: { name: "nemba" },
  rules: { layers, "catalogue-names": catalogueNamesRule(cataloguePath) },
};
