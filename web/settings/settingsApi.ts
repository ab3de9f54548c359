// The settings screen's own request of the backend: deleting the signed-in
// user's account through "delete-account". The row itself is read and written
// through web/common's settings store (settingsRow.ts).
import { functionFailure } from "../common/server/functionFailure";
import { DONE, failedWith, type Result } from "../common/server/result";
import { getBackendClient } from "../shell/backendClient";

/** On success the user is signed out. */
export async function deleteAccount(): Promise<Result<null>> {
  const client = getBackendClient();
  try {
    const { error } = await client.functions.invoke("delete-account");
    if (error) return failedWith(await functionFailure(error));
  } catch (error) {
    return failedWith(error);
  }
  // The account's sessions went with it on the backend; only this page's remains.
  await client.auth.signOut({ scope: "local" });
  return DONE;
}
