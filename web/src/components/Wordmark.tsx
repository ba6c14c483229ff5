const DOT_OPACITIES = [1, 0.65, 0.4, 0.2];

interface WordmarkProps {
  onBlue?: boolean;
  center?: boolean;
}

/** The two-tone "Turnora" with four fading dots. */
export function Wordmark({ onBlue = true, center = false }: WordmarkProps) {
  const text = onBlue ? '#FFFFFF' : 'var(--ink)';
  const accent = onBlue ? 'var(--blue-300)' : 'var(--blue-600)';
  const dot = onBlue ? '#fff' : 'var(--blue-600)';
  return (
    <div
      style={{
        display: 'flex',
        flexDirection: 'column',
        gap: '8px',
        alignItems: center ? 'center' : 'flex-start',
      }}
    >
      <span
        className="wordmark"
        style={{
          fontFamily: 'var(--font-sans)',
          fontWeight: 800,
          fontSize: '32px',
          letterSpacing: '-0.025em',
          lineHeight: 1,
          color: text,
        }}
      >
        Turn<span style={{ color: accent }}>ora</span>
      </span>
      <span style={{ display: 'flex', gap: '6px' }}>
        {DOT_OPACITIES.map((opacity) => (
          <span
            key={opacity}
            style={{
              width: '6px',
              height: '6px',
              borderRadius: '999px',
              background: dot,
              opacity,
            }}
          />
        ))}
      </span>
    </div>
  );
}
