import { useLanguage } from '../language/VisitorLanguage';
import { LANGUAGES } from '../language/languages';
import { GlobeIcon } from './icons';

/**
 * The welcome screen's choice of language: each offered language by its own
 * name, the one in use pressed. Not shown when only Portuguese is offered.
 */
export function LanguageChoice() {
  const { code, texts, offered, choose } = useLanguage();
  if (offered.length < 2) return null;
  return (
    <div className="language-choice" role="group" aria-label={texts.languageChoice}>
      <span className="language-choice-icon">
        <GlobeIcon />
      </span>
      {LANGUAGES.filter((language) => offered.includes(language.code)).map((language) => (
        <button
          key={language.code}
          type="button"
          lang={language.code}
          className={language.code === code ? 'language-btn active' : 'language-btn'}
          aria-pressed={language.code === code ? 'true' : 'false'}
          onClick={() => choose(language.code)}
        >
          {language.name}
        </button>
      ))}
    </div>
  );
}
