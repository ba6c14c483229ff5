import { render } from 'preact';
import { App } from './App';
import { createCentralServer } from './api/client';
import { createHostBridge } from './host/bridge';
import { createSettings } from './settings';
import './styles/fonts.css';
import './styles/tokens.css';
import './styles/base.css';
import './styles/components.css';

const root = document.getElementById('root');
if (root) {
  render(
    <App
      services={{
        server: createCentralServer(__TURNORA_SERVER_URL__),
        host: createHostBridge(window),
        settings: createSettings(window.localStorage),
      }}
    />,
    root,
  );
}
