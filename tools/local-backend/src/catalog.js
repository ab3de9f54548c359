// The REST interface's whitelist: the tables of schema "public" that the
// caller's roles may use, with their columns, types, keys and the foreign
// keys between them (the relationships that embedding follows), as Postgres
// knows them. Identifiers in SQL come from here, never from a request.
export async function loadCatalog(db) {
  const { rows } = await db.query(`
    select c.relname as table_name, a.attname as column_name,
           pg_catalog.format_type(a.atttypid, a.atttypmod) as column_type, a.attnum
      from pg_class c
      join pg_namespace n on n.oid = c.relnamespace
      join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
     where n.nspname = 'public' and c.relkind in ('r', 'v')
     order by c.relname, a.attnum`);
  const { rows: keys } = await db.query(`
    select c.relname as table_name, a.attname as column_name
      from pg_index i
      join pg_class c on c.oid = i.indrelid
      join pg_namespace n on n.oid = c.relnamespace
      join pg_attribute a on a.attrelid = c.oid and a.attnum = any(i.indkey)
     where n.nspname = 'public' and i.indisprimary`);
  const { rows: foreignKeys } = await db.query(`
    select k.conname as name, c.relname as table_name, r.relname as ref_table,
           array(select a.attname from unnest(k.conkey) with ordinality as u(n, i) join pg_attribute a on a.attrelid = k.conrelid and a.attnum = u.n order by u.i) as columns,
           array(select a.attname from unnest(k.confkey) with ordinality as u(n, i) join pg_attribute a on a.attrelid = k.confrelid and a.attnum = u.n order by u.i) as ref_columns
      from pg_constraint k
      join pg_class c on c.oid = k.conrelid
      join pg_class r on r.oid = k.confrelid
     where k.contype = 'f' and c.relnamespace = 'public'::regnamespace and r.relnamespace = 'public'::regnamespace
     order by k.conname`);
  const tables = new Map();
  for (const row of rows) {
    if (!tables.has(row.table_name))
      tables.set(row.table_name, { name: row.table_name, columns: new Map(), primaryKey: [] });
    tables.get(row.table_name).columns.set(row.column_name, { name: row.column_name, type: row.column_type });
  }
  for (const key of keys) tables.get(key.table_name)?.primaryKey.push(key.column_name);
  const relations = foreignKeys.map((k) => ({
    name: k.name,
    table: k.table_name,
    columns: k.columns,
    refTable: k.ref_table,
    refColumns: k.ref_columns,
  }));
  return { tables, foreignKeys: relations };
}

export const quoteIdent = (name) => `"${String(name).replaceAll('"', '""')}"`;
