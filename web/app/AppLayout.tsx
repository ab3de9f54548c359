// The signed-in layout: sidebar (a drawer below 640 pixels), top bar, the
// routed screen, and the parts that stay mounted while a user is signed in.
import { Suspense, useEffect, useState } from "react";
import { Outlet, useLocation } from "react-router";
import { useAfterFirstPaint } from "../common/ui/afterFirstPaint";
import { lazyScreen } from "./lazyScreen";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";

const COMPANIONS = lazyScreen(() => import("./LayoutCompanions").then((m) => m.LayoutCompanions));

const NARROW_BELOW_PX = 640;
const isNarrow = () => window.innerWidth < NARROW_BELOW_PX;

export function AppLayout() {
  const [narrow, setNarrow] = useState(isNarrow);
  const { pathname } = useLocation();
  const [drawerOpen, setDrawerOpen] = useState(false);
  // Moving to another page closes the drawer.
  const [drawerPath, setDrawerPath] = useState(pathname);
  if (drawerPath !== pathname) {
    setDrawerPath(pathname);
    setDrawerOpen(false);
  }
  const painted = useAfterFirstPaint();

  useEffect(() => {
    const onResize = () => {
      const next = isNarrow();
      setNarrow(next);
      if (!next) setDrawerOpen(false);
    };
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  return (
    <div className="app-layout">
      {narrow ? <Sidebar asDrawer open={drawerOpen} onClose={() => setDrawerOpen(false)} /> : <Sidebar />}
      <div className="app-column">
        <TopBar showMenu={narrow} onMenuClick={() => setDrawerOpen(true)} />
        <main className="app-main">
          {/* A screen whose code is still on its way leaves the area empty; moving to one keeps the last screen meanwhile. */}
          <Suspense fallback={null}>
            <Outlet />
          </Suspense>
        </main>
      </div>
      {painted && (
        <Suspense fallback={null}>
          <COMPANIONS.component />
        </Suspense>
      )}
    </div>
  );
}
