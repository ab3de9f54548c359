// The languages summaries, titles and tasks can be written in: the code
// stored in "summary_language", the label shown and the hint under it. The
// first entry is the default.
export interface OutputLanguage {
  code: string;
  label: string;
  hint: string | null;
}

const entry = (code: string, label: string, hint: string | null = code): OutputLanguage => ({ code, label, hint });

export const OUTPUT_LANGUAGES: readonly OutputLanguage[] = [
  entry("Auto", "Auto", "Match the transcript's language"),
  entry("English", "English", null),
  entry("Spanish", "Español"),
  entry("French", "Français"),
  entry("German", "Deutsch"),
  entry("Italian", "Italiano"),
  entry("Portuguese", "Português"),
  entry("Dutch", "Nederlands"),
  entry("Russian", "Русский"),
  entry("Ukrainian", "Українська"),
  entry("Polish", "Polski"),
  entry("Czech", "Čeština"),
  entry("Romanian", "Română"),
  entry("Greek", "Ελληνικά"),
  entry("Hungarian", "Magyar"),
  entry("Swedish", "Svenska"),
  entry("Norwegian", "Norsk"),
  entry("Danish", "Dansk"),
  entry("Finnish", "Suomi"),
  entry("Chinese (Simplified)", "中文 (简体)"),
  entry("Chinese (Traditional)", "中文 (繁體)"),
  entry("Japanese", "日本語"),
  entry("Korean", "한국어"),
  entry("Hindi", "हिन्दी"),
  entry("Bengali", "বাংলা"),
  entry("Tamil", "தமிழ்"),
  entry("Telugu", "తెలుగు"),
  entry("Marathi", "मराठी"),
  entry("Urdu", "اردو"),
  entry("Arabic", "العربية"),
  entry("Hebrew", "עברית"),
  entry("Persian", "فارسی"),
  entry("Turkish", "Türkçe"),
  entry("Vietnamese", "Tiếng Việt"),
  entry("Thai", "ไทย"),
  entry("Indonesian", "Bahasa Indonesia"),
  entry("Malay", "Bahasa Melayu"),
  entry("Filipino", "Filipino"),
  entry("Swahili", "Kiswahili"),
];

/** The entry for a stored code; any other value shows as the default. */
export function outputLanguageOf(code: string): OutputLanguage {
  return OUTPUT_LANGUAGES.find((language) => language.code === code) ?? OUTPUT_LANGUAGES[0];
}
