// What "fits" means on a kiosk screen, checked in the page: every control
// lies inside the window and is at least 44 x 44 px (the operators' hidden
// admin toggle excepted), every text lies inside its card and the window,
// and the choice cards' content inside their padding (content that reaches
// into it leaves the card in a window a little shorter, as the host's own
// 800 x 600 window is once its title bar is drawn).

/** Runs in the page; gives a list of problems, empty when the screen fits. */
export function layoutProblems({ controlsMayScroll = false } = {}) {
  const problems = [];
  const width = innerWidth;
  const height = innerHeight;
  const shown = (element) =>
    element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden' && !element.closest('.visually-hidden');
  const describe = (element) =>
    `${element.tagName.toLowerCase()}.${[...element.classList].join('.')} "${element.textContent.trim().slice(0, 40)}"`;
  const inside = (r, box, slack = 1) =>
    r.left >= box.left - slack && r.top >= box.top - slack && r.right <= box.right + slack && r.bottom <= box.bottom + slack;
  const screenBox = { left: 0, top: 0, right: width, bottom: height };
  const fmt = (r) => `[${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}]`;

  for (const control of document.querySelectorAll('button, select, input, [role="switch"]')) {
    if (!shown(control)) continue;
    const r = control.getBoundingClientRect();
    const scrolls = controlsMayScroll && control.closest('.pin-overlay');
    if (!scrolls && !inside(r, screenBox)) problems.push(`control outside the window: ${describe(control)} ${fmt(r)}`);
    if (control.getAttribute('aria-label') !== 'admin toggle' && (r.width < 44 || r.height < 44)) {
      problems.push(`touch target under 44 x 44: ${describe(control)} ${fmt(r)}`);
    }
  }

  for (const card of document.querySelectorAll('.service-btn, .priority-btn')) {
    if (!shown(card)) continue;
    const deeper = card.scrollHeight - card.clientHeight;
    if (deeper > 1) problems.push(`content ${deeper} px deeper than its card: ${describe(card)}`);
  }

  const CARDS = 'button, .printed-ticket, .setup-card, .menu-dropdown, .pin-slots, .pin-overlay, .totem-frame';
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || !element || !shown(element) || element.closest('option, select')) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const r = range.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    const card = element.closest(CARDS);
    const box = card ? card.getBoundingClientRect() : screenBox;
    const scrolls = controlsMayScroll && element.closest('.pin-overlay');
    if (scrolls && card?.matches('.pin-overlay')) continue;
    if (!inside(r, box)) problems.push(`text outside its card: "${node.textContent.trim().slice(0, 40)}" ${fmt(r)} in ${card ? describe(card) : 'window'} ${fmt(box)}`);
    else if (!scrolls && !inside(r, screenBox)) problems.push(`text outside the window: "${node.textContent.trim().slice(0, 40)}" ${fmt(r)}`);
  }
  return problems;
}
