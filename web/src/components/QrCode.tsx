import { useEffect, useState } from 'preact/hooks';
import { useServices } from '../services';

interface QrCodeProps {
  text: string;
  /** The code's accessible name. */
  label: string;
}

/**
 * `text`'s QR code as the ticket prints it, drawn from the modules the host
 * encodes; nothing outside the host or where it cannot encode the text.
 */
export function QrCode({ text, label }: QrCodeProps) {
  const { host } = useServices();
  const [rows, setRows] = useState<string[] | null>(null);
  useEffect(() => {
    let alive = true;
    setRows(null);
    if (host.isInsideHost()) {
      host.qrCode(text).then(
        (found) => alive && setRows(found),
        () => {},
      );
    }
    return () => {
      alive = false;
    };
  }, [host, text]);
  if (!rows || rows.length === 0) return null;
  // One path of unit squares, with a quiet zone of four modules around.
  let path = '';
  rows.forEach((row, y) => {
    for (let x = 0; x < row.length; x++) if (row[x] === '1') path += `M${x + 4} ${y + 4}h1v1h-1z`;
  });
  const side = rows.length + 8;
  return (
    <svg className="screen-qr" viewBox={`0 0 ${side} ${side}`} role="img" aria-label={label} shape-rendering="crispEdges">
      <rect width={side} height={side} fill="#fff" />
      <path d={path} fill="#000" />
    </svg>
  );
}
