// Deleting the signed-in user's account through the backend's "delete-account".
import { functionFailure } from "../common/functionFailure";
import { asError } from "../common/asError";
import { getBackendClient } from "../shell/backendClient";

export const accountService = {
  /** On success the user is signed out. */
  async deleteAccount(): Promise<{ error: Error | null }> {
    const client = getBackendClient();
    try {
      const { error } = await client.functions.invoke("delete-account");
      if (error) return { error: await functionFailure(error) };
    } catch (error) {
      return { error: asError(error) };
    }
    // The account's sessions went with it on the backend; only this page's remains.
    await client.auth.signOut({ scope: "local" });
    return { error: null };
  },
};
