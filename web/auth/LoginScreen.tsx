// The sign-in screen: Google or Apple through the system browser, e-mail
// sign-in, sign-up with a 6-digit e-mail code, and password reset.
import { LOGIN_STEPS } from "./loginSteps";
import { useLoginFlow } from "./useLoginFlow";

export function LoginScreen() {
  const flow = useLoginFlow();
  const Step = LOGIN_STEPS[flow.step];
  return (
    <main className="login-screen" data-step={flow.step}>
      <div className="login-drag-strip drag-region" data-drag-region />
      {/* A card of its own per step, so the step's first field takes the focus when it is shown. */}
      <div className="login-card" key={flow.step}>
        <Step flow={flow} />
      </div>
    </main>
  );
}
