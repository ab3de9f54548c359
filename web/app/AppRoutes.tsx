// The main application's providers around its route table.
import { Navigate, Route, Routes } from "react-router";
import { E2eHooks } from "./e2eHooks";
import { GuestRoute, ProtectedRoute } from "./guards";
import { APP_PROVIDERS, ProviderStack } from "./providers";
import { GUEST_ROUTES, SIGNED_IN_ROUTES } from "./routes";

export function AppRoutes() {
  return (
    <ProviderStack providers={APP_PROVIDERS}>
      {import.meta.env.VITE_NEMBA_E2E === "1" && <E2eHooks />}
      <Routes>
        <Route element={<GuestRoute />}>
          {GUEST_ROUTES.map(({ path, screen: { component: Screen } }) => (
            <Route key={path} path={path} element={<Screen />} />
          ))}
        </Route>
        <Route element={<ProtectedRoute />}>
          {SIGNED_IN_ROUTES.map(({ path, screen: { component: Screen } }) => (
            <Route key={path} path={path} element={<Screen />} />
          ))}
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
    </ProviderStack>
  );
}
