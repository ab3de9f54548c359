// The sign-in screen: Google or Apple through the system browser, e-mail
// sign-in, sign-up with a 6-digit e-mail code, and password reset.
import { ArrowLeft, ArrowRight, KeyRound, Loader2, Mail } from "lucide-react";
import { type FormEvent, type ReactNode, useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { PAGE_EVENTS } from "../common/deepLinks";
import { providerSignIn } from "../common/pendingFlow";
import { loadBackend } from "../shell/backendLoader";
import { desktopCallbackUrl } from "../shell/config";
import { opener } from "../shell/native";
import { askAuthorize } from "./authorizeAnswer";
import { AppleMark, GoogleMark } from "./brandMarks";
import { callCodeFunction } from "./codeFunctions";
import { failureMessage } from "./failureMessage";
import { afterSignIn } from "./returnPath";

export type LoginStep = "welcome" | "email-login" | "email-signup" | "verify-signup" | "forgot-password" | "reset-code";

interface Message {
  kind: "error" | "info";
  text: string;
}

const providerName = (provider: string) => `${provider.charAt(0).toUpperCase()}${provider.slice(1)}`;
const MIN_PASSWORD = 6;
const CODE_LENGTH = 6;
export const codeDigits = (text: string) => text.replace(/\D/g, "").slice(0, CODE_LENGTH);

export function LoginScreen() {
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
  const codeRef = useRef<HTMLInputElement>(null);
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

  useEffect(() => {
    if (step !== "verify-signup" && step !== "reset-code") return;
    const timer = setTimeout(() => codeRef.current?.focus(), 200);
    return () => clearTimeout(timer);
  }, [step]);

  const go = (next: LoginStep) => {
    setError("");
    setInfo("");
    setCode("");
    setStep(next);
  };

  /** Clears the error, sets busy for the work, and shows the failure it answers. */
  const submit = async (work: () => Promise<Error | null>, fallback: string) => {
    setError("");
    setBusy(true);
    const failure = await work();
    if (failure) setError(failureMessage(failure, fallback));
    setBusy(false);
  };

  const trimmedEmail = email.trim();
  const signInWithPassword = async () => {
    const { getBackendClient } = await loadBackend();
    const { error: failure } = await getBackendClient().auth.signInWithPassword({ email: trimmedEmail, password });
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
    void submit(async () => {
      const { error: failure } = await callCodeFunction("auth-send-otp", {
        email: trimmedEmail,
        password,
        type: "signup",
      });
      if (failure) return failure;
      go("verify-signup");
      setInfo("A verification code has been sent to your email.");
      return null;
    }, "Sign up failed");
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
    void submit(async () => {
      const { error: failure } = await callCodeFunction("auth-send-otp", {
        email: trimmedEmail,
        type: "reset_password",
      });
      if (failure) return failure;
      go("reset-code");
      setInfo("If an account exists, a reset code has been sent.");
      return null;
    }, "Request failed");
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
    void submit(async () => {
      const body: Record<string, string> =
        step === "verify-signup"
          ? { email: trimmedEmail, type: "signup", password }
          : { email: trimmedEmail, type: "reset_password" };
      const { error: failure } = await callCodeFunction("auth-send-otp", body);
      if (failure) return failure;
      setInfo("A new code has been sent to your email.");
      return null;
    }, "Failed to resend code");

  const onProvider = async (provider: "google" | "apple") => {
    setError("");
    try {
      const { getBackendClient } = await loadBackend();
      const { data, error: failure } = await getBackendClient().auth.signInWithOAuth({
        provider,
        options: {
          redirectTo: desktopCallbackUrl,
          skipBrowserRedirect: true,
          queryParams: { prompt: "select_account" },
        },
      });
      if (failure || !data?.url) {
        setError(failure ? failureMessage(failure, "Failed to start login") : "Failed to start login");
        return;
      }
      const answer = await askAuthorize(data.url);
      if (answer.kind === "not-set-up") {
        setError(`This build has no ${providerName(provider)} sign-in set up.`);
        return;
      }
      if (answer.kind === "refused") {
        setError(answer.message);
        return;
      }
      providerSignIn.begin();
      const url = data.url;
      // A browser that does not open is not reported.
      void opener.openUrl(url).catch(() => undefined);
    } catch (failure) {
      setError(failureMessage(failure, "Failed to start login"));
    }
  };

  const messages = (
    <>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      {info && <p className="form-info">{info}</p>}
    </>
  );
  const emailField = (
    <Field label="Email address">
      <input
        placeholder="Email address"
        type="email"
        required
        autoFocus
        autoComplete="email"
        value={email}
        onChange={(e) => setEmail(e.target.value)}
      />
    </Field>
  );
  const codeField = (
    <Field label="Enter 6-digit code">
      <input
        placeholder="Enter 6-digit code"
        ref={codeRef}
        className="code-input"
        inputMode="numeric"
        autoComplete="one-time-code"
        maxLength={CODE_LENGTH}
        required
        value={code}
        onChange={(e) => setCode(codeDigits(e.target.value))}
      />
    </Field>
  );
  const resend = (
    <button type="button" className="link-button" disabled={busy} onClick={onResend}>
      Didn't get the code? Resend
    </button>
  );
  const submitButton = (label: string, disabled = false) => (
    <button type="submit" className="button primary wide" disabled={busy || disabled}>
      {busy ? <Loader2 className="spin" size={16} /> : null}
      <span>{label}</span>
      <ArrowRight size={16} aria-hidden />
    </button>
  );
  const back = (to: LoginStep) => (
    <button type="button" className="link-button back" onClick={() => go(to)}>
      <ArrowLeft size={14} aria-hidden /> Back
    </button>
  );

  let content: ReactNode;
  switch (step) {
    case "welcome":
      content = (
        <>
          <img className="login-logo" src="/logo.png" alt="Nemba" width={56} height={56} />
          <h1>Welcome to Nemba</h1>
          <p className="lead">Your Personal AI Assistant</p>
          <div className="login-actions">
            <button type="button" className="button outline wide" onClick={() => void onProvider("google")}>
              <GoogleMark /> <span>Continue with Google</span>
            </button>
            <button type="button" className="button primary wide" onClick={() => void onProvider("apple")}>
              <AppleMark /> <span>Continue with Apple</span>
            </button>
            <div className="divider">
              <span>or</span>
            </div>
            <button type="button" className="button outline wide" onClick={() => go("email-login")}>
              <Mail size={16} aria-hidden /> <span>Continue with Email</span>
            </button>
            {error && (
              <p className="form-error" role="alert">
                {error}
              </p>
            )}
          </div>
        </>
      );
      break;
    case "email-login":
      content = (
        <form onSubmit={onSignIn} noValidate>
          {back("welcome")}
          <h1>Welcome back</h1>
          <p className="lead">Sign in with your email</p>
          {emailField}
          <Field label="Password">
            <input
              placeholder="Password"
              type="password"
              required
              minLength={MIN_PASSWORD}
              autoComplete="current-password"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </Field>
          <button type="button" className="link-button" onClick={() => go("forgot-password")}>
            Forgot password?
          </button>
          {messages}
          {submitButton("Sign In")}
          <p className="switch-line">
            Don't have an account?{" "}
            <button type="button" className="link-button" onClick={() => go("email-signup")}>
              Sign Up
            </button>
          </p>
        </form>
      );
      break;
    case "email-signup":
      content = (
        <form onSubmit={onSignUp} noValidate>
          {back("welcome")}
          <h1>Create your account</h1>
          <p className="lead">Sign up with your email</p>
          {emailField}
          <Field label="Password (min 6 characters)">
            <input
              placeholder="Password (min 6 characters)"
              type="password"
              required
              minLength={MIN_PASSWORD}
              autoComplete="new-password"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </Field>
          {messages}
          {submitButton("Create Account")}
          <p className="switch-line">
            Already have an account?{" "}
            <button type="button" className="link-button" onClick={() => go("email-login")}>
              Sign In
            </button>
          </p>
        </form>
      );
      break;
    case "verify-signup":
      content = (
        <form onSubmit={onVerify} noValidate>
          {back("email-signup")}
          <KeyRound className="step-icon" size={28} aria-hidden />
          <h1>Check your email</h1>
          <p className="lead">
            We sent a 6-digit code to <strong>{trimmedEmail}</strong>
          </p>
          {codeField}
          {messages}
          {submitButton("Verify & Sign In", code.length !== CODE_LENGTH)}
          {resend}
        </form>
      );
      break;
    case "forgot-password":
      content = (
        <form onSubmit={onRequestReset} noValidate>
          {back("email-login")}
          <h1>Reset password</h1>
          <p className="lead">Enter your email to receive a reset code</p>
          {emailField}
          {messages}
          {submitButton("Send Reset Code")}
        </form>
      );
      break;
    case "reset-code":
      content = (
        <form onSubmit={onReset} noValidate>
          {back("forgot-password")}
          <KeyRound className="step-icon" size={28} aria-hidden />
          <h1>Enter reset code</h1>
          <p className="lead">
            We sent a code to <strong>{trimmedEmail}</strong>
          </p>
          {codeField}
          <Field label="New password (min 6 characters)">
            <input
              placeholder="New password (min 6 characters)"
              type="password"
              required
              minLength={MIN_PASSWORD}
              autoComplete="new-password"
              value={newPassword}
              onChange={(e) => setNewPassword(e.target.value)}
            />
          </Field>
          {messages}
          {submitButton("Reset Password", code.length !== CODE_LENGTH)}
          {resend}
        </form>
      );
      break;
  }

  return (
    <main className="login-screen" data-step={step}>
      <div className="login-drag-strip drag-region" data-drag-region />
      {/* A card of its own per step, so the step's first field takes the focus when it is shown. */}
      <div className="login-card" key={step}>
        {content}
      </div>
    </main>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="field">
      <span className="visually-hidden">{label}</span>
      {children}
    </label>
  );
}
