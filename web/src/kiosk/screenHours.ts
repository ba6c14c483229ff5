// The hours in which the unit serves (the installation's `screen_hours`):
// outside them the kiosk rests behind a black screen.

const DAY_MINUTES = 24 * 60;

/** Minutes after midnight; a span that closes before it opens runs over midnight. */
export interface ScreenHours {
  opens: number;
  closes: number;
}

function minuteOfDay(date: Date): number {
  return date.getHours() * 60 + date.getMinutes();
}

/** Whether the unit serves at `date` (the kiosk's local time). */
export function isWithinHours(hours: ScreenHours, date: Date): boolean {
  const now = minuteOfDay(date);
  const { opens, closes } = hours;
  if (closes === DAY_MINUTES) return now >= opens;
  return opens < closes ? now >= opens && now < closes : now >= opens || now < closes;
}

/** Milliseconds from `date` until the unit next opens or closes (at the turn of that minute). */
export function msUntilHoursChange(hours: ScreenHours, date: Date): number {
  const now = minuteOfDay(date);
  const ahead = (minute: number) => {
    const minutes = (minute % DAY_MINUTES) - now;
    return minutes > 0 ? minutes : minutes + DAY_MINUTES;
  };
  const minutes = Math.min(ahead(hours.opens), ahead(hours.closes));
  return minutes * 60_000 - (date.getSeconds() * 1_000 + date.getMilliseconds());
}
