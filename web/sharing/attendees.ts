// The addresses of a meeting's attendees, in either calendar's shape
// ({ email } or { emailAddress: { address } }).

type AttendeeShape = { email?: unknown; address?: unknown; emailAddress?: { address?: unknown } | null };

export function attendeeEmails(attendees: readonly unknown[]): string[] {
  const emails: string[] = [];
  for (const attendee of attendees) {
    if (!attendee || typeof attendee !== "object") continue;
    const shape = attendee as AttendeeShape;
    const value = shape.email || shape.emailAddress?.address || shape.address;
    if (typeof value === "string" && value.trim()) emails.push(value.trim().toLowerCase());
  }
  return emails;
}
