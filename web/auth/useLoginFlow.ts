// The sign-in flow: which step is shown, the fields the steps share, the one
// line of error or notice, and what each step's submit asks of the backend.
import { type FormEvent, useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { PAGE_EVENTS } from "../common/session/deepLinks";
import { providerSignIn } from "../common/session/pendingFlow";
import { callCodeFunction, signInWithPassword as passwordSignIn, type SignInProvider } from "./authApi";
import { CODE_PLACE } from "./codePlace";
import { failureMessage } from "./failureMessage";
import { MIN_PASSWORD } from "./loginRules";
import { afterSignIn } from "./returnPath";
import { startProviderSignIn } from "./startProviderSignIn";

export type LoginStep = "welcome" | "email-login" | "email-signup" | "verify-signup" | "forgot-password" | "reset-code";

interface Message {
  kind: "error" | "info";
  text: string;
}

export type LoginFlow = ReturnType<typeof useLoginFlow>;

export function useLoginFlow() {
  const navigate = useNavigate();
  const returnTo = afterSignIn(useLocation().state);
  const [step, setStep] = useState<LoginStep>("welcome");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [code, setCode] = useState("");
  // One line at a time: a new error replaces the last notice and a new notice the last error.
  const [message, setMessage] = useState<Message | null>(null);
  const error = message?.kind === "error" ? message.text : "";
  const info = message?.kind === "info" ? message.text : "";
  const show = (kind: Message["kind"], text: string) =>
    setMessage((shown) => (text ? { kind, text } : shown?.kind === kind ? null : shown));
  const setError = (text: string) => show("error", text);
  const setInfo = (text: string) => show("info", text);
  const [busy, setBusy] = useState(false);
  const resetTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    const onCallbackError = (event: Event) => {
      const detail = (event as CustomEvent<{ error?: string; description?: string } | null>).detail;
      providerSignIn.end();
      const text = detail ? detail.description || detail.error || "Sign in was cancelled." : "Sign in was cancelled.";
      setMessage({ kind: "error", text });
    };
    window.addEventListener(PAGE_EVENTS.callbackError, onCallbackError);
    return () => {
      window.removeEventListener(PAGE_EVENTS.callbackError, onCallbackError);
      if (resetTimer.current) clearTimeout(resetTimer.current);
      providerSignIn.end();
    };
  }, []);

  const go = (next: LoginStep) => {
    setMessage(null);
    setCode("");
    setStep(next);
  };

  /** Clears the error, sets busy for the work, and shows the failure the work returns. */
  const submit = async (work: () => Promise<Error | null>, fallback: string) => {
    setError("");
    setBusy(true);
    const failure = await work();
    if (failure) setError(failureMessage(failure, fallback));
    setBusy(false);
  };

  /** Has a code mailed, then shows `notice` (on step `next`, when given), or the failure. */
  const sendCode = (body: Record<string, string>, fallback: string, notice: string, next?: LoginStep) =>
    void submit(async () => {
      const { error: failure } = await callCodeFunction("auth-send-otp", body);
      if (failure) return failure;
      if (next) go(next);
      setInfo(notice);
      return null;
    }, fallback);

  const trimmedEmail = email.trim();
  const signInWithPassword = async () => {
    const failure = await passwordSignIn(trimmedEmail, password);
    if (failure) return failure;
    navigate(returnTo);
    return null;
  };

  const onSignIn = (e: FormEvent) => {
    e.preventDefault();
    if (!trimmedEmail || !password.trim()) return setError("Please enter email and password");
    void submit(signInWithPassword, "Sign in failed");
  };

  const onSignUp = (e: FormEvent) => {
    e.preventDefault();
    if (!trimmedEmail || !password.trim()) return setError("Please enter email and password");
    if (password.length < MIN_PASSWORD) return setError("Password must be at least 6 characters");
    sendCode(
      { email: trimmedEmail, password, type: "signup" },
      "Sign up failed",
      `A verification code has been sent to ${CODE_PLACE}.`,
      "verify-signup",
    );
  };

  const onVerify = (e: FormEvent) => {
    e.preventDefault();
    if (!code.trim()) return setError("Please enter the verification code");
    void submit(async () => {
      const { error: failure } = await callCodeFunction("auth-verify-otp", {
        email: trimmedEmail,
        code: code.trim(),
        type: "signup",
      });
      return failure ?? signInWithPassword();
    }, "Verification failed");
  };

  const onRequestReset = (e: FormEvent) => {
    e.preventDefault();
    if (!trimmedEmail) return setError("Please enter your email");
    sendCode(
      { email: trimmedEmail, type: "reset_password" },
      "Request failed",
      "If an account exists, a reset code has been sent.",
      "reset-code",
    );
  };

  const onReset = (e: FormEvent) => {
    e.preventDefault();
    if (!code.trim()) return setError("Please enter the reset code");
    if (!newPassword || newPassword.length < MIN_PASSWORD)
      return setError("New password must be at least 6 characters");
    void submit(async () => {
      const { error: failure } = await callCodeFunction("auth-verify-otp", {
        email: trimmedEmail,
        code: code.trim(),
        type: "reset_password",
        new_password: newPassword,
      });
      if (failure) return failure;
      setInfo("Password reset successfully!");
      resetTimer.current = setTimeout(() => {
        setPassword("");
        setNewPassword("");
        go("email-login");
        setInfo("Password reset. You can now sign in.");
      }, 1500);
      return null;
    }, "Reset failed");
  };

  const onResend = () =>
    sendCode(
      step === "verify-signup"
        ? { email: trimmedEmail, type: "signup", password }
        : { email: trimmedEmail, type: "reset_password" },
      "Failed to resend code",
      `A new code has been sent to ${CODE_PLACE}.`,
    );

  const onProvider = async (provider: SignInProvider) => {
    setError("");
    const failure = await startProviderSignIn(provider);
    if (failure) setError(failure);
  };

  return {
    step,
    go,
    email,
    trimmedEmail,
    setEmail,
    password,
    setPassword,
    newPassword,
    setNewPassword,
    code,
    setCode,
    error,
    info,
    busy,
    onSignIn,
    onSignUp,
    onVerify,
    onRequestReset,
    onReset,
    onResend,
    onProvider,
  };
}
