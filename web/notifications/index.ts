// The notification settings' public face: the screen and the meeting listener's readers.
export { NotificationSettingsScreen } from "./NotificationSettingsScreen";
export { SettingSwitch } from "./SettingSwitch";
export { getAutoStopOnMeetingEnd, getNotifyMeetingStart } from "./meetingSwitches";
