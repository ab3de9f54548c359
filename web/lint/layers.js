// Which web folder may import which. web/shell is the platform door and
// imports nothing above it; web/common is the foundation over it; every
// other folder is a feature, which uses those two and its own files, and
// reaches another feature only when the feature map lets it, and then only
// through that feature's one public face (its top-level index module);
// web/app, the composition root, imports anything. web/testing holds what
// only tests use: tests import it from anywhere, product files never do.
import path from "node:path";

const INDEX = /^index(\.tsx?)?$/;
const TEST_FILE = /\.test\.tsx?$/;

/** The top folder of web/ that `file` lies in (or is), else null (web/'s own files, anything outside it). */
function topFolder(webRoot, file) {
  const rel = path.relative(webRoot, file);
  if (rel === "" || rel.startsWith("..") || path.isAbsolute(rel)) return null;
  const parts = rel.split(path.sep);
  if (parts.length > 1) return parts[0];
  return /\.[a-z]+$/i.test(rel) ? null : rel;
}

/** Whether `target` is the feature's own face: web/<feature> itself or its index module. */
function isPublicFace(webRoot, to, target) {
  const rel = path.relative(path.join(webRoot, to), target);
  return rel === "" || INDEX.test(rel);
}

/** A cycle in the feature map (["a", "b", "a"]), or null when there is none. */
export function featureCycle(uses) {
  const state = new Map();
  const trail = [];
  const visit = (feature) => {
    if (state.get(feature) === "done") return null;
    if (state.get(feature) === "open") return [...trail.slice(trail.indexOf(feature)), feature];
    state.set(feature, "open");
    trail.push(feature);
    for (const next of uses[feature] ?? []) {
      const cycle = visit(next);
      if (cycle) return cycle;
    }
    trail.pop();
    state.set(feature, "done");
    return null;
  };
  for (const feature of Object.keys(uses)) {
    const cycle = visit(feature);
    if (cycle) return cycle;
  }
  return null;
}

/** Why `fromFile` (in folder `from`) may not import the test helpers' folder, or null when it may. */
function testingRefusal(options, from, fromFile) {
  if (from === options.testing || TEST_FILE.test(fromFile)) return null;
  return `${options.testing} is for tests only: product files never import it`;
}

/** Why `from` may not import `target` (in folder `to`), or null when it may. */
function layerRefusal(options, webRoot, from, to, target) {
  const { platform, foundation, root, uses = {} } = options;
  if (from === to || to === platform) return null;
  if (from === platform) return `${platform} is the platform door and imports nothing above it (here: ${to})`;
  if (to === foundation) return null;
  if (from === foundation) return `${foundation} is the foundation below the features and the app (here: ${to})`;
  if (to === root) return `${root} is the composition root: nothing imports it`;
  if (from === root) return null;
  if (!(uses[from] ?? []).includes(to)) return `the feature map does not let ${from} use ${to} (eslint.config.js)`;
  if (isPublicFace(webRoot, to, target)) return null;
  return `the feature ${from} reaches the feature ${to} only through its public face (${to}/index)`;
}

export const layers = {
  meta: {
    type: "problem",
    docs: { description: "keeps imports between web folders pointing downward" },
    schema: [
      {
        type: "object",
        properties: {
          platform: { type: "string" },
          foundation: { type: "string" },
          root: { type: "string" },
          testing: { type: "string" },
          outside: { type: "array", items: { type: "string" } },
          uses: { type: "object", additionalProperties: { type: "array", items: { type: "string" } } },
        },
        required: ["platform", "foundation", "root"],
        additionalProperties: false,
      },
    ],
    messages: { refused: "{{reason}}" },
  },
  create(context) {
    const options = context.options[0];
    const webRoot = context.cwd;
    const outside = new Set(options.outside ?? []);
    const from = topFolder(webRoot, context.filename);
    if (!from || outside.has(from)) return {};
    const cycle = featureCycle(options.uses ?? {});
    const check = (node) => {
      const spec = node?.type === "Literal" && typeof node.value === "string" ? node.value : null;
      if (!spec || !spec.startsWith(".")) return;
      const target = path.resolve(path.dirname(context.filename), spec);
      const to = topFolder(webRoot, target);
      if (!to || outside.has(to)) return;
      const reason =
        to === options.testing
          ? testingRefusal(options, from, context.filename)
          : layerRefusal(options, webRoot, from, to, target);
      if (reason) context.report({ node, messageId: "refused", data: { reason } });
    };
    return {
      Program: (node) => {
        if (cycle)
          context.report({
            node,
            messageId: "refused",
            data: { reason: `the feature map goes round: ${cycle.join(" → ")}` },
          });
      },
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
    };
  },
};
