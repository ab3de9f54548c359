#!/usr/bin/env python3
"""The backend layer check's rules and its reading of imports, one case a row."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_backend_layers import imports, layer_refusal  # noqa: E402

# (importing file, specifier, refused)
LAYER_CASES = [
    ("src/main.js", "./app.js", False),
    ("src/app.js", "./modules/rest.js", False),
    ("src/app.js", "./data-folder.js", False),
    ("src/data-folder.js", "./database/index.js", False),
    ("src/data-folder.js", "./storage/files.js", False),
    ("src/modules/rpc.js", "../rest/errors.js", False),
    ("src/modules/rpc.js", "../functions/values.js", False),
    ("src/modules/rest.js", "../caller.js", False),
    ("src/realtime/filters.js", "../rest/query.js", False),
    ("src/realtime/server.js", "./channels.js", False),
    ("src/functions/chat.js", "./sharing.js", False),
    ("src/database/cluster.js", "../durable.js", False),
    ("src/database/index.js", "./cluster.js", False),
    ("src/caller.js", "./http.js", False),
    ("src/http.js", "node:stream", False),
    ("src/modules/rpc.js", "pg", False),
    ("test/data-folder.test.js", "../src/database/migrations.js", False),
    ("test/harness.js", "../src/app.js", False),
    ("support/client.js", "../src/settings.js", False),
    # one module never imports another
    ("src/modules/rpc.js", "./rest.js", True),
    ("src/modules/rest.js", "../realtime/server.js", True),
    ("src/realtime/server.js", "../modules/auth.js", True),
    # services look down only, and not beside them
    ("src/storage/errors.js", "../modules/storage.js", True),
    ("src/rest/sql.js", "../storage/objects.js", True),
    ("src/functions/notes.js", "../realtime/server.js", True),
    # base files import base files only
    ("src/http.js", "./modules/rest.js", True),
    ("src/caller.js", "./rest/errors.js", True),
    ("src/postgres-errors.js", "./database/client.js", True),
    # nothing imports the start
    ("src/modules/test-control.js", "../app.js", True),
    ("src/sessions.js", "./request-pipeline.js", True),
    # src/database through its front door
    ("src/modules/test-control.js", "../database/index.js", False),
    ("src/storage/files.js", "../database/index.js", True),
    ("src/app.js", "./database/cluster.js", True),
    ("src/modules/test-control.js", "../database/migrations.js", True),
    # product files stay inside src/
    ("src/app.js", "../support/client.js", True),
    ("src/modules/web-app.js", "../../../web/app/index.ts", True),
    ("src/extras/thing.js", "../http.js", True),
    ("src/modules/auth.js", "../extras/thing.js", True),
]

# (module text, the specifiers read from it with their lines)
IMPORT_CASES = [
    ('import { a } from "./a.js";\n', [(1, "./a.js")]),
    ("import b from './b.js';\n", [(1, "./b.js")]),
    ('\nimport {\n  a,\n  b,\n} from "../c.js";\n', [(2, "../c.js")]),
    ('import * as d from "./d.js";\nexport { e } from "./e.js";\n', [(1, "./d.js"), (2, "./e.js")]),
    ('import "./side.js";\n', [(1, "./side.js")]),
    ('const { f } = await import("./f.js");\n', [(1, "./f.js")]),
    ('export const sql = `select id from "users"`;\nexport function g() {}\n', []),
    ('const text = "import nothing";\n', []),
]


class BackendLayerRules(unittest.TestCase):
    def test_layer_cases(self):
        for path, specifier, refused in LAYER_CASES:
            with self.subTest(path=path, specifier=specifier):
                reason = layer_refusal(path, specifier)
                self.assertEqual(reason is not None, refused, reason)

    def test_import_cases(self):
        for text, expected in IMPORT_CASES:
            with self.subTest(text=text):
                self.assertEqual(list(imports(text)), expected)


if __name__ == "__main__":
    unittest.main()
