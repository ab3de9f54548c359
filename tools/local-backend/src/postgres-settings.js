// postgresql.conf of the embedded database. Its data is small: a small
// buffer pool keeps the server's resident memory low.
export const POSTGRES_SETTINGS = "shared_buffers = 16MB";
