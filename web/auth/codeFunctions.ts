// The e-mail code functions of sign-up and password reset. They go before
// anyone is signed in, with the public key alone.
import { functionRequest } from "../shell/authorisedRequest";

export async function callCodeFunction(name: "auth-send-otp" | "auth-verify-otp", body: Record<string, string>): Promise<void> {
  const response = await functionRequest(name, "publicKey", { method: "POST", body });
  const data: unknown = await response.json();
  if (!response.ok) {
    const error = (data as { error?: unknown } | null)?.error;
    throw new Error(typeof error === "string" && error ? error : "Request failed");
  }
}
