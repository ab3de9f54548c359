import { describe, expect, it } from "vitest";
import { buildGoogleAuthUrl, buildOutlookAuthUrl } from "./calendarAuthUrls";

const redirect = "https://app.example.org/auth/calendars?x=1&y=a b";
const encodedRedirect = "https%3A%2F%2Fapp.example.org%2Fauth%2Fcalendars%3Fx%3D1%26y%3Da%20b";
const googleId = "000000000000-00000000000000000000000000000000.apps.googleusercontent.com";
const microsoftId = "00000000-0000-0000-0000-000000000000";

describe("authorisation addresses", () => {
  it.each([
    [
      "Google with a state",
      buildGoogleAuthUrl(redirect, "k3j.desktop.google"),
      `https://accounts.google.com/o/oauth2/v2/auth?client_id=${googleId}&redirect_uri=${encodedRedirect}&response_type=code` +
        "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.readonly%20openid%20email%20profile" +
        "&access_type=offline&prompt=consent&state=k3j.desktop.google",
    ],
    [
      "Google without a state",
      buildGoogleAuthUrl(redirect),
      `https://accounts.google.com/o/oauth2/v2/auth?client_id=${googleId}&redirect_uri=${encodedRedirect}&response_type=code` +
        "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.readonly%20openid%20email%20profile&access_type=offline&prompt=consent",
    ],
    [
      "Outlook with a state",
      buildOutlookAuthUrl(redirect, "a!b'(c)*~_-.desktop.outlook"),
      `https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=${microsoftId}&response_type=code&redirect_uri=${encodedRedirect}` +
        "&scope=openid%20profile%20email%20offline_access%20User.Read%20Calendars.Read&response_mode=query&state=a!b'(c)*~_-.desktop.outlook",
    ],
    [
      "Outlook without a state",
      buildOutlookAuthUrl(redirect),
      `https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=${microsoftId}&response_type=code&redirect_uri=${encodedRedirect}` +
        "&scope=openid%20profile%20email%20offline_access%20User.Read%20Calendars.Read&response_mode=query",
    ],
  ])("%s", (_, built, expected) => {
    expect(built).toBe(expected);
  });
});
