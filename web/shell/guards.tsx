// Route guards: signed-in routes and the guest-only sign-in route.
import { Loader2 } from "lucide-react";
import { Navigate, Outlet } from "react-router";
import { RecordingProvider } from "../recording/RecordingProvider";
import { AppLayout } from "./AppLayout";
import { useAuth } from "./AuthProvider";

export function FullWindowLoader() {
  return (
    <div className="full-window-loader" aria-label="Loading">
      <Loader2 className="spin" size={28} />
    </div>
  );
}

/** Signed in: the recording provider around the layout (the updater provider joins around it). */
export function ProtectedRoute() {
  const { user, loading } = useAuth();
  if (loading) return <FullWindowLoader />;
  if (!user) return <Navigate to="/login" replace />;
  return (
    <RecordingProvider>
      <AppLayout />
    </RecordingProvider>
  );
}

export function GuestRoute() {
  const { user, loading } = useAuth();
  if (loading) return <FullWindowLoader />;
  if (user) return <Navigate to="/" replace />;
  return <Outlet />;
}
