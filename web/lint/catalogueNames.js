// Bridge names (commands and events) appear only in the catalogue: anywhere
// else a string equal to one of them is refused. The names are read from the
// catalogue's own source, so the rule never lags behind it.
import { readFileSync } from "node:fs";

const ENTRY = /\b(?:command|event)(?:<[^(]*>)?\(\s*"([^"]+)"\s*\)/g;

function catalogueNames(source) {
  return new Set([...source.matchAll(ENTRY)].map((match) => match[1]));
}

export function catalogueNamesRule(cataloguePath) {
  const names = catalogueNames(readFileSync(cataloguePath, "utf8"));
  return {
    meta: {
      type: "problem",
      docs: { description: "bridge names only through the catalogue" },
      schema: [],
      messages: { bare: '"{{name}}" is a bridge name: use its entry in web/shell/catalogue.ts' },
    },
    create(context) {
      if (context.filename === cataloguePath) return {};
      const check = (node, text) => {
        if (names.has(text)) context.report({ node, messageId: "bare", data: { name: text } });
      };
      return {
        Literal: (node) => typeof node.value === "string" && check(node, node.value),
        TemplateElement: (node) => check(node, node.value.cooked ?? node.value.raw),
      };
    },
  };
}
