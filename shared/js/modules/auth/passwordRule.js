// The password rule of registration and reset: at least 8 characters, an ASCII letter, a digit
// and one of the symbols @ $ ! % * # ? &; the repeated password must be equal and not empty.

export const PASSWORD_SYMBOLS = '@$!%*#?&';

/** What `password` still lacks, in the order the page lists it. */
export function missingRequirements(password) {
  const text = String(password ?? '');
  const missing = [];
  if (text.length < 8) missing.push('length');
  if (!/[A-Za-z]/.test(text)) missing.push('letter');
  if (!/[0-9]/.test(text)) missing.push('digit');
  if (![...text].some((c) => PASSWORD_SYMBOLS.includes(c))) missing.push('symbol');
  return missing;
}

/** True when the password meets every requirement and the repetition matches it. */
export function passwordRuleHolds(password, repeat) {
  return missingRequirements(password).length === 0 && Boolean(repeat) && repeat === password;
}
