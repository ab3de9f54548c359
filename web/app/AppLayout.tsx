// The signed-in layout: sidebar (a drawer below 640 pixels), top bar, the
// routed screen, and the parts that stay mounted while a user is signed in.
import { useEffect, useState } from "react";
import { Outlet, useLocation } from "react-router";
import { FloatingRecordingBar } from "../recording/FloatingRecordingBar";
import { RecordingIndicatorSync } from "../recording/RecordingIndicatorSync";
import { RecordingOverlay } from "../recording/RecordingOverlay";
import { useRecording } from "../recording/RecordingProvider";
import { PermissionBootstrap } from "../recording/PermissionBootstrap";
import { UpdateBanner } from "../updater";
import { CalendarPoller, MeetingPresence, offeredEventById, type MeetingSwitches } from "../meetings";
import { getAutoStopOnMeetingEnd, getNotifyMeetingStart } from "../notifications";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";
import { TrayEventListener } from "./TrayEventListener";

export const NARROW_BELOW_PX = 640;
const MEETING_SWITCHES: MeetingSwitches = { notifyMeetingStart: () => getNotifyMeetingStart(), autoStopOnMeetingEnd: () => getAutoStopOnMeetingEnd() };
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
  const recorder = useRecording();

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
          <Outlet />
        </main>
      </div>
      <FloatingRecordingBar />
      <RecordingIndicatorSync />
      <RecordingOverlay />
      <CalendarPoller />
      <MeetingPresence switches={MEETING_SWITCHES} />
      <TrayEventListener recorder={recorder} getEventById={offeredEventById} />
      <PermissionBootstrap />
      <UpdateBanner recordingActive={recorder.phase === "recording" || recorder.phase === "paused"} />
    </div>
  );
}
