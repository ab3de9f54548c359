// The parts that stay mounted beside the signed-in layout, in their order:
// the recording bar, indicator and overlay, the calendar poller and the
// meeting listener, the tray listener, the permission bootstrap and the
// update banner. None draws anything at start, so their code comes after the
// layout's first paint.

import { CalendarPoller, MeetingPresence, type MeetingSwitches, offeredEventById } from "../meetings";
import { getAutoStopOnMeetingEnd, getNotifyMeetingStart } from "../notifications";
import { FloatingRecordingBar } from "../recording/FloatingRecordingBar";
import { PermissionBootstrap } from "../recording/PermissionBootstrap";
import { RecordingIndicatorSync } from "../recording/RecordingIndicatorSync";
import { RecordingOverlay } from "../recording/RecordingOverlay";
import { useRecording } from "../recording/RecordingProvider";
import { UpdateBanner } from "../updater";
import { TrayEventListener } from "./TrayEventListener";

const MEETING_SWITCHES: MeetingSwitches = {
  notifyMeetingStart: () => getNotifyMeetingStart(),
  autoStopOnMeetingEnd: () => getAutoStopOnMeetingEnd(),
};

export function LayoutCompanions() {
  const recorder = useRecording();
  return (
    <>
      <FloatingRecordingBar />
      <RecordingIndicatorSync />
      <RecordingOverlay />
      <CalendarPoller />
      <MeetingPresence switches={MEETING_SWITCHES} />
      <TrayEventListener recorder={recorder} getEventById={offeredEventById} />
      <PermissionBootstrap />
      <UpdateBanner recordingActive={recorder.phase === "recording" || recorder.phase === "paused"} />
    </>
  );
}
