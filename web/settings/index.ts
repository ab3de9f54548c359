// The Settings screen, and the output-language picker it owns.

export { OutputLanguagePicker, type OutputLanguagePickerProps } from "./OutputLanguagePicker";
export { SettingsScreen } from "./SettingsScreen";
