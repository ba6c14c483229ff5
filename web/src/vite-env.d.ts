/// <reference types="vite/client" />

/** The central server's base URL, fixed when the front end is built. */
declare const __TURNORA_SERVER_URL__: string;
