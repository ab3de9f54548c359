// The e-mail code functions of sign-up and password reset. They are called
// with the public key alone (no Authorization header).
import { backendKey, backendUrl } from "../shell/config";

export async function callCodeFunction(name: "auth-send-otp" | "auth-verify-otp", body: Record<string, string>): Promise<void> {
  const response = await fetch(`${backendUrl}/functions/v1/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", apikey: backendKey },
    body: JSON.stringify(body),
  });
  const data: unknown = await response.json();
  if (!response.ok) {
    const error = (data as { error?: unknown } | null)?.error;
    throw new Error(typeof error === "string" && error ? error : "Request failed");
  }
}
