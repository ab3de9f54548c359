// The meeting-toast window's screen comes with the meeting toasts; until
// then the window renders nothing of its own.
export function MeetingToastWindow() {
  return <div data-window="meeting-toast" />;
}
