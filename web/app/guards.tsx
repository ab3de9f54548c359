// Route guards: signed-in routes and the guest-only sign-in route.
import { Loader2 } from "lucide-react";
import { Navigate, Outlet } from "react-router";
import { AppLayout } from "./AppLayout";
import { ProviderStack, SIGNED_IN_PROVIDERS } from "./providers";
import { useAuth } from "../common/AuthProvider";

export function FullWindowLoader() {
  return (
    <div className="full-window-loader" aria-label="Loading">
      <Loader2 className="spin" size={28} />
    </div>
  );
}

/** Signed in: the signed-in providers around the layout. */
export function ProtectedRoute() {
  const { user, loading } = useAuth();
  if (loading) return <FullWindowLoader />;
  if (!user) return <Navigate to="/login" replace />;
  return (
    <ProviderStack providers={SIGNED_IN_PROVIDERS}>
      <AppLayout />
    </ProviderStack>
  );
}

export function GuestRoute() {
  const { user, loading } = useAuth();
  if (loading) return <FullWindowLoader />;
  if (user) return <Navigate to="/" replace />;
  return <Outlet />;
}
