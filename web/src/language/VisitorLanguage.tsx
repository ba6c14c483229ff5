import { createContext } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { loadCatalogue, ptBR, type Catalogue } from './catalogue';
import { DEFAULT_LANGUAGE, type LanguageCode } from './languages';

/** The language the visitor reads and hears, and the way to change it. */
export interface VisitorLanguage {
  code: LanguageCode;
  texts: Catalogue;
  /** The languages the welcome screen offers, Portuguese first. */
  offered: readonly LanguageCode[];
  /** Switches to `code` once its texts are at hand; a code not offered is ignored. */
  choose(code: LanguageCode): void;
}

const PORTUGUESE = { code: DEFAULT_LANGUAGE, texts: ptBR };

/** Outside the kiosk view (the operator's screens) everything is Portuguese. */
export const LanguageContext = createContext<VisitorLanguage>({ ...PORTUGUESE, offered: [DEFAULT_LANGUAGE], choose() {} });

export function useLanguage(): VisitorLanguage {
  return useContext(LanguageContext);
}

/**
 * Holds the visitor's language: Portuguese until one is chosen, and again
 * whenever `backToPortuguese` is true (the attract loop, the operator's
 * screens). The page's `lang` follows it.
 */
export function useVisitorLanguage(offered: readonly LanguageCode[], backToPortuguese: boolean): VisitorLanguage {
  const [chosen, setChosen] = useState<{ code: LanguageCode; texts: Catalogue }>(PORTUGUESE);
  // Portuguese from the very frame the attract loop comes, not one later.
  const shown = backToPortuguese ? PORTUGUESE : chosen;
  // The latest choice: a catalogue that arrives after another choice (or the
  // return to Portuguese) is dropped.
  const wanted = useRef<LanguageCode>(DEFAULT_LANGUAGE);

  const choose = useCallback(
    (code: LanguageCode) => {
      if (!offered.includes(code) || code === wanted.current) return;
      const before = wanted.current;
      wanted.current = code;
      loadCatalogue(code).then(
        (texts) => {
          if (wanted.current === code) setChosen({ code, texts });
        },
        (err: unknown) => {
          console.error(`[App] textos do idioma ${code} indisponíveis`, err);
          if (wanted.current === code) wanted.current = before;
        },
      );
    },
    [offered],
  );

  useEffect(() => {
    if (!backToPortuguese) return;
    wanted.current = DEFAULT_LANGUAGE;
    setChosen(PORTUGUESE);
  }, [backToPortuguese]);

  useEffect(() => {
    document.documentElement.lang = shown.code;
  }, [shown.code]);

  return useMemo(() => ({ ...shown, offered, choose }), [shown, offered, choose]);
}
