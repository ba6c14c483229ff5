import { fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../../src/App';
import { isWithinHours, msUntilHoursChange, type ScreenHours } from '../../src/kiosk/screenHours';
import { advance, CENTRO, fakeHost, fakeServer, services, settle } from './fakes';

const at = (hh: number, mm: number, ss = 0) => new Date(2026, 4, 6, hh, mm, ss);
const DAY: ScreenHours = { opens: 7 * 60, closes: 19 * 60 };
const NIGHT: ScreenHours = { opens: 22 * 60, closes: 6 * 60 };
const TO_MIDNIGHT: ScreenHours = { opens: 6 * 60, closes: 24 * 60 };

describe('screen hours', () => {
  it.each<[string, ScreenHours, Date, boolean, number]>([
    ['a day span, before it opens', DAY, at(6, 59, 30), false, 30_000],
    ['a day span, as it opens', DAY, at(7, 0), true, 12 * 3_600_000],
    ['a day span, the last minute', DAY, at(18, 59), true, 60_000],
    ['a day span, as it closes', DAY, at(19, 0), false, 12 * 3_600_000],
    ['over midnight, late', NIGHT, at(23, 30), true, 6.5 * 3_600_000],
    ['over midnight, early', NIGHT, at(5, 59), true, 60_000],
    ['over midnight, in the day', NIGHT, at(12, 0), false, 10 * 3_600_000],
    ['until midnight, late', TO_MIDNIGHT, at(23, 59, 59), true, 1_000],
    ['until midnight, just after', TO_MIDNIGHT, at(0, 0), false, 6 * 3_600_000],
  ])('%s', (_name, hours, date, open, untilChange) => {
    expect(isWithinHours(hours, date)).toBe(open);
    expect(msUntilHoursChange(hours, date)).toBe(untilChange);
  });
});

describe('the kiosk outside its hours', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.setItem('selected_printer', 'EPSON TM-T20');
  });
  afterEach(() => vi.useRealTimers());

  it('rests behind a black screen, tells why on a touch for 10 s, and wakes when the unit opens', async () => {
    vi.setSystemTime(at(6, 58));
    const fake = fakeHost({}, 'tok');
    const fetchTotem = vi.fn(async () => CENTRO);
    render(<App services={{ ...services(fakeServer({ fetchTotem }), fake.host), screenHours: DAY }} />);
    await settle();

    const black = screen.getByTestId('closed-screen');
    expect(screen.queryByText('Publicidade')).toBeNull();
    expect(fake.host.getPrinterStatus).not.toHaveBeenCalled();

    fireEvent.pointerDown(black);
    expect(screen.getByText('Emissão de senhas indisponível')).toBeInTheDocument();
    await advance(9_000);
    expect(screen.getByText('Emissão de senhas indisponível')).toBeInTheDocument();
    await advance(1_000);
    expect(screen.queryByText('Emissão de senhas indisponível')).toBeNull();
    expect(screen.getByTestId('closed-screen')).toBeInTheDocument();
    expect(fake.host.getPrinterStatus).not.toHaveBeenCalled();

    await advance(2 * 60_000);
    expect(screen.queryByTestId('closed-screen')).toBeNull();
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    expect(fake.host.getPrinterStatus).toHaveBeenCalled();
  });
});
