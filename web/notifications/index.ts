// The notification settings' public face: the meeting listener's readers and the settings switch.

export { getAutoStopOnMeetingEnd, getNotifyMeetingStart } from "./meetingSwitches";
export { SettingSwitch } from "./SettingSwitch";
