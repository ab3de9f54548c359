// The signed-in user's rows of one read, made once the user is known; the
// list and empty states wait for `loaded`.
import { useEffect, useState } from "react";
import { useAuth } from "../common/AuthProvider";

export function useOwnRows<T>(read: () => Promise<T>, initial: T) {
  const userId = useAuth().user?.id;
  const [rows, setRows] = useState<T>(initial);
  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    if (!userId) return;
    let live = true;
    void read().then((found) => {
      if (!live) return;
      setRows(found);
      setLoaded(true);
    });
    return () => {
      live = false;
    };
  }, [userId, read]);
  return { userId, rows, setRows, loaded };
}
