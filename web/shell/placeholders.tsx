// The two small windows' screens come with the recording indicator and the
// meeting toasts; until then each window renders nothing of its own.
export function MeetingToastWindow() {
  return <div data-window="meeting-toast" />;
}

export function RecordingIndicatorWindow() {
  return <div data-window="recording-indicator" />;
}
