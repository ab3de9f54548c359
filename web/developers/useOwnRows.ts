// The signed-in user's rows of one read, through the server state's cache,
// read once the user is known; the list and empty states wait for `loaded`.
// A write's outcome is shown at once and the rows are read again behind it.
import { type QueryKey, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { useAuth } from "../common/session/AuthProvider";

export function useOwnRows<T>(key: QueryKey, read: () => Promise<T>, initial: T) {
  const userId = useAuth().user?.id;
  const client = useQueryClient();
  const { data, isSuccess } = useQuery({ queryKey: key, queryFn: read, enabled: !!userId });
  const setRows = useCallback(
    (change: T | ((rows: T) => T)) => {
      client.setQueryData<T>(key, (rows) =>
        typeof change === "function" ? (change as (rows: T) => T)(rows ?? initial) : change,
      );
      void client.invalidateQueries({ queryKey: key });
    },
    [client, key, initial],
  );
  return { userId, rows: data ?? initial, setRows, loaded: isSuccess };
}
