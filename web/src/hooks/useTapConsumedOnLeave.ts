import { useEffect } from 'preact/hooks';

// After its press ends, how long the click the browser makes from it may
// take to come (a touch's click follows its release at once).
const CLICK_AFTER_RELEASE_MS = 500;

/**
 * While the component is shown, notes which pointers (touch, pen, mouse) are
 * pressed. When it goes away with a press under way (the press itself ended
 * it), the rest of that press does nothing on what shows next: its click is
 * dropped, however long the finger stays.
 */
export function useTapConsumedOnLeave(doc: Document = document): void {
  useEffect(() => {
    const pressed = new Set<number>();
    const down = (event: PointerEvent) => pressed.add(event.pointerId);
    const up = (event: PointerEvent) => pressed.delete(event.pointerId);
    doc.addEventListener('pointerdown', down, { capture: true });
    doc.addEventListener('pointerup', up, { capture: true });
    doc.addEventListener('pointercancel', up, { capture: true });
    return () => {
      doc.removeEventListener('pointerdown', down, { capture: true });
      doc.removeEventListener('pointerup', up, { capture: true });
      doc.removeEventListener('pointercancel', up, { capture: true });
      if (pressed.size > 0) consumeRestOfPress(doc, pressed);
    };
  }, [doc]);
}

function consumeRestOfPress(doc: Document, pressed: Set<number>): void {
  let expiry: ReturnType<typeof setTimeout> | undefined;
  const release = (event: PointerEvent) => {
    if (!pressed.delete(event.pointerId) || pressed.size > 0) return;
    clearTimeout(expiry);
    expiry = setTimeout(stop, CLICK_AFTER_RELEASE_MS);
  };
  const swallow = (event: Event) => {
    event.preventDefault();
    event.stopPropagation();
    if (pressed.size === 0) stop();
  };
  // A new press after the release is the visitor's next choice: let it be.
  const newPress = (event: PointerEvent) => {
    if (pressed.size === 0 && !pressed.has(event.pointerId)) stop();
  };
  function stop() {
    clearTimeout(expiry);
    doc.removeEventListener('pointerup', release, { capture: true });
    doc.removeEventListener('pointercancel', release, { capture: true });
    doc.removeEventListener('pointerdown', newPress, { capture: true });
    doc.removeEventListener('click', swallow, { capture: true });
  }
  doc.addEventListener('pointerup', release, { capture: true });
  doc.addEventListener('pointercancel', release, { capture: true });
  doc.addEventListener('pointerdown', newPress, { capture: true });
  doc.addEventListener('click', swallow, { capture: true });
}
