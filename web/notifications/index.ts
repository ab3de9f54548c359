// The notification settings' public face: the screen and the meeting listener's readers.

export { getAutoStopOnMeetingEnd, getNotifyMeetingStart } from "./meetingSwitches";
export { NotificationSettingsScreen } from "./NotificationSettingsScreen";
export { SettingSwitch } from "./SettingSwitch";
