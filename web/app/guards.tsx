// Route guards: signed-in routes and the guest-only sign-in route.
import { Loader2 } from "lucide-react";
import { Suspense } from "react";
import { Navigate, Outlet, useLocation } from "react-router";
import { afterSignIn, signInReturn } from "../auth/returnPath";
import { useAuth } from "../common/session/AuthProvider";
import { SIGNED_IN_LAYOUT } from "./signedInLayout";

function FullWindowLoader() {
  return (
    <div className="full-window-loader" aria-label="Loading">
      <Loader2 className="spin" size={28} />
    </div>
  );
}

/** Signed in: the signed-in providers around the layout; signed out, the sign-in page (which leads back to a shared note). */
export function ProtectedRoute() {
  const { user, loading } = useAuth();
  const location = useLocation();
  if (loading) return <FullWindowLoader />;
  if (!user) return <Navigate to="/login" replace state={signInReturn(location)} />;
  return (
    <Suspense fallback={<FullWindowLoader />}>
      {/* Another user gets a signed-in part of their own: nothing of the previous one's stays. */}
      <SIGNED_IN_LAYOUT.component key={user.id} />
    </Suspense>
  );
}

export function GuestRoute() {
  const { user, loading } = useAuth();
  const location = useLocation();
  if (loading) return <FullWindowLoader />;
  if (user) return <Navigate to={afterSignIn(location.state)} replace />;
  return (
    <Suspense fallback={<FullWindowLoader />}>
      <Outlet />
    </Suspense>
  );
}
