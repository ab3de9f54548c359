// The main window's application: path-based routing on the browser history.
import { BrowserRouter } from "react-router";
import { AppRoutes } from "./AppRoutes";

export function MainApp() {
  return (
    <BrowserRouter>
      <AppRoutes />
    </BrowserRouter>
  );
}
