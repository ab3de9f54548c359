// The Settings screen, and the output-language picker it owns.
export { SettingsScreen } from "./SettingsScreen";
export { OutputLanguagePicker, type OutputLanguagePickerProps } from "./OutputLanguagePicker";
