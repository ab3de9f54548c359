// A write refused for want of space, whether a file's (ENOSPC, EDQUOT) or
// the database's (53100), is answered 507 with words that say so: a retry
// cannot help until space is freed.
export const DISK_FULL_STATUS = 507;
export const DISK_FULL_MESSAGE = "The disk is full: free some space on it, then try again";

export const isDiskFull = (error) =>
  error?.code === "ENOSPC" ||
  error?.code === "EDQUOT" ||
  (error?.code === "53100" && typeof error.severity === "string");
