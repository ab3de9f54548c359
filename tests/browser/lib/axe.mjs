// axe-core run inside a page: the violations of the impacts that fail a
// screen, each with the elements it found, as lines a reader can follow.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const FAILING = new Set(["serious", "critical"]);

/** axe's violations in the page now (or inside `include`, a selector), all impacts. */
export async function axeViolations(page, include) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: AXE_SOURCE });
  return page.evaluate(async (context) => {
    const { violations } = await window.axe.run(context ?? document, { resultTypes: ["violations"] });
    return violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      help: v.help,
      nodes: v.nodes.map((n) => ({ target: n.target.join(" "), summary: n.failureSummary })),
    }));
  }, include ?? null);
}

/** The serious and critical violations, one block per rule, each element and why on a line of its own. */
export function describeFailing(screen, violations) {
  return violations
    .filter((v) => FAILING.has(v.impact))
    .map(
      (v) =>
        `${screen}: [${v.impact}] ${v.id}: ${v.help}\n` +
        v.nodes.map((n) => `    ${n.target}\n      ${n.summary.replaceAll("\n", "\n      ")}`).join("\n"),
    );
}
