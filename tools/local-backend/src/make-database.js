// Makes a new database with the schema in the folder named by the only
// argument, then exits (see makeDatabase in db.js).
import { readFile } from "node:fs/promises";
import { PGlite } from "@electric-sql/pglite";
import { POSTGRES_SETTINGS } from "./postgres-settings.js";

const [target] = process.argv.slice(2);
const pg = await PGlite.create(target, { postgresqlconf: POSTGRES_SETTINGS });
await pg.exec(await readFile(new URL("./schema.sql", import.meta.url), "utf8"));
await pg.close();
