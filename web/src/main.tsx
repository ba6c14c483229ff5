import { render } from 'preact';
import { App } from './App';
import { createSpeech } from './accessibility/speech';
import { createCentralServer } from './api/client';
import { createHostBridge } from './host/bridge';
import { readInstallSettings } from './host/installSettings';
import { offeredLanguages } from './language/languages';
import { applyPresetPrinter, createSettings } from './settings';
import './styles/fonts.css';
import './styles/tokens.css';
import './styles/base.css';
import './styles/components.css';
import './styles/layouts.css';
import './styles/accessibility.css';

const root = document.getElementById('root');
if (root) {
  const install = readInstallSettings(window);
  const settings = createSettings(window.localStorage);
  applyPresetPrinter(settings, install.printer);
  const host = createHostBridge(window);
  render(
    <App
      services={{
        server: createCentralServer(install.serverUrl ?? __TURNORA_SERVER_URL__),
        host,
        settings,
        speech: createSpeech(host, window),
        screenHours: install.screenHours,
      }}
      languages={offeredLanguages(install.languages)}
    />,
    root,
  );
}
