// One component per sign-in step, each drawn from the flow it is given.

import { KeyRound, Mail } from "lucide-react";
import type { FormEvent, ReactNode } from "react";
import { backendIsLocal } from "../shell/config";
import { AppleMark, GoogleMark } from "./brandMarks";
import {
  BackButton,
  CodeField,
  EmailField,
  ErrorLine,
  Messages,
  PasswordField,
  ResendButton,
  SubmitButton,
  SwitchLine,
} from "./loginFields";
import { CODE_LENGTH } from "./loginRules";
import type { LoginFlow, LoginStep } from "./useLoginFlow";

interface StepProps {
  flow: LoginFlow;
}

function Welcome({ flow }: StepProps) {
  return (
    <>
      <img className="login-logo" src="/logo.png" alt="Nemba" width={56} height={56} />
      <h1>Welcome to Nemba</h1>
      <p className="lead">Your Personal AI Assistant</p>
      <div className="login-actions">
        <button type="button" className="button outline wide" onClick={() => void flow.onProvider("google")}>
          <GoogleMark /> <span>Continue with Google</span>
        </button>
        <button type="button" className="button primary wide" onClick={() => void flow.onProvider("apple")}>
          <AppleMark /> <span>Continue with Apple</span>
        </button>
        <div className="divider">
          <span>or</span>
        </div>
        <button type="button" className="button outline wide" onClick={() => flow.go("email-login")}>
          <Mail size={16} aria-hidden /> <span>Continue with Email</span>
        </button>
        <ErrorLine error={flow.error} />
      </div>
    </>
  );
}

interface EmailPasswordTexts {
  title: string;
  lead: string;
  passwordLabel: string;
  autoComplete: "current-password" | "new-password";
  submitLabel: string;
  other: { question: string; to: LoginStep; label: string };
}

/** Sign-in and sign-up: the same form with their own words; `children` stands under the password. */
function EmailPasswordForm({
  flow,
  onSubmit,
  texts,
  children,
}: StepProps & { onSubmit: (e: FormEvent) => void; texts: EmailPasswordTexts; children?: ReactNode }) {
  return (
    <form onSubmit={onSubmit} noValidate>
      <BackButton flow={flow} to="welcome" />
      <h1>{texts.title}</h1>
      <p className="lead">{texts.lead}</p>
      <EmailField flow={flow} />
      <PasswordField
        label={texts.passwordLabel}
        autoComplete={texts.autoComplete}
        value={flow.password}
        onChange={flow.setPassword}
      />
      {children}
      <Messages flow={flow} />
      <SubmitButton flow={flow} label={texts.submitLabel} />
      <SwitchLine flow={flow} {...texts.other} />
    </form>
  );
}

const SIGN_IN_TEXTS: EmailPasswordTexts = {
  title: "Welcome back",
  lead: "Sign in with your email",
  passwordLabel: "Password",
  autoComplete: "current-password",
  submitLabel: "Sign In",
  other: { question: "Don't have an account?", to: "email-signup", label: "Sign Up" },
};

const SIGN_UP_TEXTS: EmailPasswordTexts = {
  title: "Create your account",
  lead: "Sign up with your email",
  passwordLabel: "Password (min 6 characters)",
  autoComplete: "new-password",
  submitLabel: "Create Account",
  other: { question: "Already have an account?", to: "email-login", label: "Sign In" },
};

function EmailLogin({ flow }: StepProps) {
  return (
    <EmailPasswordForm flow={flow} onSubmit={flow.onSignIn} texts={SIGN_IN_TEXTS}>
      <button type="button" className="link-button" onClick={() => flow.go("forgot-password")}>
        Forgot password?
      </button>
    </EmailPasswordForm>
  );
}

function EmailSignup({ flow }: StepProps) {
  return <EmailPasswordForm flow={flow} onSubmit={flow.onSignUp} texts={SIGN_UP_TEXTS} />;
}

/** The top of a step that asks for the code just mailed, down to the code's field. */
function CodeSent(props: StepProps & { back: LoginStep; title: string; lead: string }) {
  return (
    <>
      <BackButton flow={props.flow} to={props.back} />
      <KeyRound className="step-icon" size={28} aria-hidden />
      <h1>{props.title}</h1>
      {backendIsLocal ? (
        <p className="lead">
          The local backend sends no mail: the code for <strong>{props.flow.trimmedEmail}</strong> is shown in the
          terminal that runs <code>scripts/run</code>.
        </p>
      ) : (
        <p className="lead">
          {props.lead}
          <strong>{props.flow.trimmedEmail}</strong>
        </p>
      )}
      <CodeField flow={props.flow} />
    </>
  );
}

function VerifySignup({ flow }: StepProps) {
  return (
    <form onSubmit={flow.onVerify} noValidate>
      <CodeSent
        flow={flow}
        back="email-signup"
        title={backendIsLocal ? "Enter the code" : "Check your email"}
        lead="We sent a 6-digit code to "
      />
      <Messages flow={flow} />
      <SubmitButton flow={flow} label="Verify & Sign In" waiting={flow.code.length !== CODE_LENGTH} />
      <ResendButton flow={flow} />
    </form>
  );
}

function ForgotPassword({ flow }: StepProps) {
  return (
    <form onSubmit={flow.onRequestReset} noValidate>
      <BackButton flow={flow} to="email-login" />
      <h1>Reset password</h1>
      <p className="lead">Enter your email to receive a reset code</p>
      <EmailField flow={flow} />
      <Messages flow={flow} />
      <SubmitButton flow={flow} label="Send Reset Code" />
    </form>
  );
}

function ResetCode({ flow }: StepProps) {
  return (
    <form onSubmit={flow.onReset} noValidate>
      <CodeSent flow={flow} back="forgot-password" title="Enter reset code" lead="We sent a code to " />
      <PasswordField
        label="New password (min 6 characters)"
        autoComplete="new-password"
        value={flow.newPassword}
        onChange={flow.setNewPassword}
      />
      <Messages flow={flow} />
      <SubmitButton flow={flow} label="Reset Password" waiting={flow.code.length !== CODE_LENGTH} />
      <ResendButton flow={flow} />
    </form>
  );
}

export const LOGIN_STEPS: Record<LoginStep, (props: StepProps) => ReactNode> = {
  welcome: Welcome,
  "email-login": EmailLogin,
  "email-signup": EmailSignup,
  "verify-signup": VerifySignup,
  "forgot-password": ForgotPassword,
  "reset-code": ResetCode,
};
