import { useEffect, useState } from 'preact/hooks';
import { CLOCK_TICK_MS } from '../kiosk/timing';

const dateFormat = new Intl.DateTimeFormat('pt-BR', {
  weekday: 'long',
  day: 'numeric',
  month: 'long',
});

/** "segunda-feira, 6 de maio": weekday and month in full, lower case. */
export function formatDate(date: Date): string {
  return dateFormat.format(date).toLocaleLowerCase('pt-BR');
}

/** "09:05": 24-hour clock, two digits each. */
export function formatTime(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** The current date and time, renewed every second while the caller is shown. */
export function useClock(): { formattedDate: string; formattedTime: string } {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), CLOCK_TICK_MS);
    return () => clearInterval(timer);
  }, []);
  return { formattedDate: formatDate(now), formattedTime: formatTime(now) };
}
