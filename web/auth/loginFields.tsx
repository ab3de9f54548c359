// The pieces the sign-in steps are made of: labelled fields, the message
// line, the submit, back and resend buttons.
import { ArrowLeft, ArrowRight, Loader2 } from "lucide-react";
import { type ReactNode, useEffect, useRef } from "react";
import { CODE_LENGTH, codeDigits, MIN_PASSWORD } from "./loginRules";
import type { LoginFlow, LoginStep } from "./useLoginFlow";

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="field">
      <span className="visually-hidden">{label}</span>
      {children}
    </label>
  );
}

export function EmailField({ flow }: { flow: LoginFlow }) {
  return (
    <Field label="Email address">
      <input
        placeholder="Email address"
        type="email"
        required
        autoFocus
        autoComplete="email"
        value={flow.email}
        onChange={(e) => flow.setEmail(e.target.value)}
      />
    </Field>
  );
}

export function PasswordField({
  label,
  autoComplete,
  value,
  onChange,
}: {
  label: string;
  autoComplete: "current-password" | "new-password";
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <Field label={label}>
      <input
        placeholder={label}
        type="password"
        required
        minLength={MIN_PASSWORD}
        autoComplete={autoComplete}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </Field>
  );
}

/** Takes the focus a moment after its step is shown. */
export function CodeField({ flow }: { flow: LoginFlow }) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const timer = setTimeout(() => input.current?.focus(), 200);
    return () => clearTimeout(timer);
  }, []);
  return (
    <Field label="Enter 6-digit code">
      <input
        placeholder="Enter 6-digit code"
        ref={input}
        className="code-input"
        inputMode="numeric"
        autoComplete="one-time-code"
        maxLength={CODE_LENGTH}
        required
        value={flow.code}
        onChange={(e) => flow.setCode(codeDigits(e.target.value))}
      />
    </Field>
  );
}

export function ErrorLine({ error }: { error: string }) {
  if (!error) return null;
  return (
    <p className="form-error" role="alert">
      {error}
    </p>
  );
}

export function Messages({ flow }: { flow: LoginFlow }) {
  return (
    <>
      <ErrorLine error={flow.error} />
      {flow.info && <p className="form-info">{flow.info}</p>}
    </>
  );
}

/** The step's submit; `waiting` keeps it disabled until the form is complete. */
export function SubmitButton({ flow, label, waiting = false }: { flow: LoginFlow; label: string; waiting?: boolean }) {
  return (
    <button type="submit" className="button primary wide" disabled={flow.busy || waiting}>
      {flow.busy ? <Loader2 className="spin" size={16} /> : null}
      <span>{label}</span>
      <ArrowRight size={16} aria-hidden />
    </button>
  );
}

export function BackButton({ flow, to }: { flow: LoginFlow; to: LoginStep }) {
  return (
    <button type="button" className="link-button back" onClick={() => flow.go(to)}>
      <ArrowLeft size={14} aria-hidden /> Back
    </button>
  );
}

export function ResendButton({ flow }: { flow: LoginFlow }) {
  return (
    <button type="button" className="link-button" disabled={flow.busy} onClick={flow.onResend}>
      Didn't get the code? Resend
    </button>
  );
}

/** The line that offers the other of sign-in and sign-up. */
export function SwitchLine(props: { flow: LoginFlow; question: string; to: LoginStep; label: string }) {
  return (
    <p className="switch-line">
      {props.question}{" "}
      <button type="button" className="link-button" onClick={() => props.flow.go(props.to)}>
        {props.label}
      </button>
    </p>
  );
}
