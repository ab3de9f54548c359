// Which web folder may import which. web/shell is the platform door and
// imports nothing above it; web/common is the foundation over it; every
// other folder is a feature, which uses those two and its own files, and
// reaches another feature only through that feature's public face (an index
// module); web/app, the composition root, imports anything. web/testing
// holds what only tests use: tests import it from anywhere, product files
// never do.
import { existsSync, statSync } from "node:fs";
import path from "node:path";

const INDEX = /^index(\.tsx?)?$/;
const TEST_FILE = /\.test\.tsx?$/;

function topFolder(webRoot, file) {
  const rel = path.relative(webRoot, file);
  if (rel.startsWith("..") || path.isAbsolute(rel)) return null;
  const parts = rel.split(path.sep);
  return parts.length > 1 ? parts[0] : null;
}

function isPublicFace(target) {
  if (INDEX.test(path.basename(target))) return true;
  return existsSync(target) && statSync(target).isDirectory();
}

/** Why `fromFile` (in folder `from`) may not import the test helpers' folder, or null when it may. */
function testingRefusal(options, from, fromFile) {
  if (from === options.testing || TEST_FILE.test(fromFile)) return null;
  return `${options.testing} is for tests only: product files never import it`;
}

/** Why `from` may not import `target` (in folder `to`), or null when it may. */
export function layerRefusal(options, from, to, target) {
  const { platform, foundation, root } = options;
  if (from === to || to === platform) return null;
  if (from === platform) return `${platform} is the platform door and imports nothing above it (here: ${to})`;
  if (to === foundation) return null;
  if (from === foundation) return `${foundation} is the foundation below the features and the app (here: ${to})`;
  if (to === root) return `${root} is the composition root: nothing imports it`;
  if (from === root) return null;
  if (isPublicFace(target)) return null;
  return `the feature ${from} reaches the feature ${to} only through its public face (an index module)`;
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
    const check = (node) => {
      const spec = node?.type === "Literal" && typeof node.value === "string" ? node.value : null;
      if (!spec || !spec.startsWith(".")) return;
      const target = path.resolve(path.dirname(context.filename), spec);
      const to = topFolder(webRoot, target);
      if (!to || outside.has(to)) return;
      const reason =
        to === options.testing
          ? testingRefusal(options, from, context.filename)
          : layerRefusal(options, from, to, target);
      if (reason) context.report({ node, messageId: "refused", data: { reason } });
    };
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
    };
  },
};
