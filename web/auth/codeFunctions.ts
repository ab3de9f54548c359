// The e-mail code functions of sign-up and password reset. They go before
// anyone is signed in, with the public key alone.
import { type Result, settle } from "../common/server/result";
import { functionRequest } from "../shell/authorisedRequest";

/** A refusal carries the body's "error", else "Request failed"; a body that is not JSON, the parse error. */
export function callCodeFunction(
  name: "auth-send-otp" | "auth-verify-otp",
  body: Record<string, string>,
): Promise<Result<null>> {
  return settle(async () => {
    const response = await functionRequest(name, "publicKey", { method: "POST", body });
    const data: unknown = await response.json();
    if (!response.ok) {
      const error = (data as { error?: unknown } | null)?.error;
      throw new Error(typeof error === "string" && error ? error : "Request failed");
    }
    return null;
  });
}
