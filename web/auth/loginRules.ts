// What the sign-in forms hold their fields to.
export const MIN_PASSWORD = 6;
export const CODE_LENGTH = 6;

/** The digits of a typed or pasted code, at most CODE_LENGTH of them. */
export const codeDigits = (text: string) => text.replace(/\D/g, "").slice(0, CODE_LENGTH);
