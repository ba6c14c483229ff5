import type { ComponentChildren } from 'preact';

interface IconFrameProps {
  strokeWidth: number;
  size?: number;
  children: ComponentChildren;
}

function IconFrame({ strokeWidth, size, children }: IconFrameProps) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      stroke-width={strokeWidth}
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

/** "Voltar" on both choice screens. */
export function BackArrowIcon() {
  return (
    <IconFrame strokeWidth={2}>
      <path d="M19 12H5M12 19l-7-7 7-7" />
    </IconFrame>
  );
}

/** "Voltar para Serviços". */
export function BackToServicesIcon() {
  return (
    <IconFrame strokeWidth={2}>
      <line x1="19" y1="12" x2="5" y2="12" />
      <polyline points="12 19 5 12 12 5" />
    </IconFrame>
  );
}

export function CheckIcon() {
  return (
    <IconFrame strokeWidth={2} size={20}>
      <path d="M20 6 9 17l-5-5" />
    </IconFrame>
  );
}

export function DownArrowIcon() {
  return (
    <IconFrame strokeWidth={3}>
      <line x1="12" y1="4" x2="12" y2="20" />
      <polyline points="18 14 12 20 6 14" />
    </IconFrame>
  );
}

/** The accessibility symbol: a person with open arms in a circle. */
export function AccessibilityIcon() {
  return (
    <IconFrame strokeWidth={1.8}>
      <circle cx="12" cy="12" r="10" />
      <circle cx="12" cy="6.8" r="1.3" fill="currentColor" stroke="none" />
      <path d="M7 9.6 12 10.6l5-1M12 10.6v3.6M9.6 18.6l2.4-4.4 2.4 4.4" />
    </IconFrame>
  );
}

/** The unavailable screen: a printer at rest. */
export function PrinterPausedIcon() {
  return (
    <IconFrame strokeWidth={1.5}>
      <path d="M6 9V3h12v6" />
      <rect x="3" y="9" width="18" height="8" rx="2" />
      <path d="M6 14h12v7H6z" />
      <line x1="9" y1="17.5" x2="15" y2="17.5" />
    </IconFrame>
  );
}

/** The welcome screen's language choice: a globe, since a flag is not a language. */
export function GlobeIcon() {
  return (
    <IconFrame strokeWidth={1.8}>
      <circle cx="12" cy="12" r="10" />
      <path d="M2 12h20M12 2a15 15 0 0 1 0 20M12 2a15 15 0 0 0 0 20" />
    </IconFrame>
  );
}
