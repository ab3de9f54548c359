// Deleting the signed-in user's account through the backend's "delete-account".
import { functionFailure } from "../common/server/functionFailure";
import { DONE, failedWith, type Result } from "../common/server/result";
import { getBackendClient } from "../shell/backendClient";

export const accountService = {
  /** On success the user is signed out. */
  async deleteAccount(): Promise<Result<null>> {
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
  },
};
