// ESLint for the web UI: JavaScript's and TypeScript's recommended rules, the
// React hooks rules, and the tree's own rules (lint/): imports between folders
// point downward, bridge names appear only in the catalogue, and no script
// dialog (alert, confirm, prompt) stands in for the program's own.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";
import { nembaPlugin } from "./lint/plugin.js";

// Which features may use which (through their index module); every other
// feature meets them through the slot providers that web/app puts together.
// It goes one way only: the layers rule refuses a map that goes round.
const FEATURE_MAP = {
  assistant: ["notes"],
  meetings: ["notes", "recording"],
  notes: ["recording"],
  settings: ["assistant", "notifications", "recording", "updater"],
  sharing: ["assistant", "notes"],
  tasks: ["integrations", "notes"],
};

export default defineConfig(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: globals.browser },
    plugins: { nemba: nembaPlugin },
    rules: {
      "nemba/layers": [
        "error",
        {
          platform: "shell",
          foundation: "common",
          root: "app",
          testing: "testing",
          outside: ["lint"],
          uses: FEATURE_MAP,
        },
      ],
      "nemba/catalogue-names": "error",
      "nemba/icon-buttons": "error",
      // The web view's script dialogs are titled with the page's address: messages go through web/common's AlertProvider.
      "no-alert": "error",
      // An underscore marks an argument or binding that is there on purpose.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", destructuredArrayIgnorePattern: "^_" },
      ],
    },
  },
  {
    // A feature reaches the backend through its own <feature>Api.ts alone, so
    // a screen or hook reads the server through the cache, never by itself.
    files: ["**/*.{ts,tsx}"],
    ignores: ["**/*Api.ts", "**/*.test.{ts,tsx}", "shell/**", "common/{server,session,settings}/**", "testing/**"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/shell/backendClient"],
              importNames: ["getBackendClient"],
              message: "call the backend from the feature's <feature>Api.ts, and read it through TanStack Query",
            },
          ],
        },
      ],
    },
  },
  {
    files: ["lint/**/*.js", "eslint.config.js", "vite.config.ts", "devServer.js"],
    languageOptions: { globals: globals.node },
  },
);
