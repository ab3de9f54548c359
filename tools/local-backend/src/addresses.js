// E-mail addresses as this backend compares and stores them: trimmed, in
// lower case and in Unicode's composed form (NFC), so that an "é" typed as
// one character or as "e" with a combining accent names one account.
export const normalEmail = (value) =>
  String(value ?? "")
    .trim()
    .toLowerCase()
    .normalize("NFC");
