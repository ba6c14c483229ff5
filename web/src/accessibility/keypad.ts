// The arrow keys of a kiosk keypad move between the controls of what is on
// top (a dialog, or else the screen), like Tab and Shift+Tab, wrapping round.

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';
// Arrow keys already mean something inside these.
const OWN_ARROWS = 'input, select, textarea, [role="slider"]';

const NEXT: Record<string, number> = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 };

function visible(element: Element): boolean {
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
}

/** The controls the keys move between: those of the topmost modal dialog, else the whole page's. */
export function keypadControls(doc: Document): HTMLElement[] {
  const dialogs = doc.querySelectorAll('[aria-modal="true"]');
  const scope: ParentNode = dialogs.length > 0 ? dialogs[dialogs.length - 1]! : doc;
  return Array.from(scope.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(visible);
}

export function installKeypadNavigation(doc: Document): () => void {
  const onKey = (event: KeyboardEvent) => {
    const step = NEXT[event.key];
    if (step === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
    const active = doc.activeElement;
    if (active instanceof Element && active.matches(OWN_ARROWS)) return;
    const controls = keypadControls(doc);
    if (controls.length === 0) return;
    const at = active instanceof HTMLElement ? controls.indexOf(active) : -1;
    const next = at === -1 ? (step > 0 ? 0 : controls.length - 1) : (at + step + controls.length) % controls.length;
    event.preventDefault();
    controls[next]!.focus();
  };
  doc.addEventListener('keydown', onKey);
  return () => doc.removeEventListener('keydown', onKey);
}
