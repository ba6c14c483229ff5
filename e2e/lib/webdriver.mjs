// A minimal W3C WebDriver client over fetch: just what driving the kiosk host
// needs. Every command throws a WebDriverError carrying the driver's error
// code and message when the driver answers with an error.

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {
  constructor(command, error, message) {
    super(`${command}: ${error}: ${message}`);
    this.name = "WebDriverError";
    this.error = error;
  }
}

async function request(baseUrl, method, path, body) {
  const response = await fetch(baseUrl + path, {
    // A command the driver never answers fails instead of hanging the run.
    signal: AbortSignal.timeout(60000),
    method,
    headers: body === undefined ? {} : { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let payload;
  try {
    payload = JSON.parse(text);
  } catch {
    throw new WebDriverError(`${method} ${path}`, "invalid answer", text.slice(0, 200));
  }
  const value = payload?.value;
  if (!response.ok || (value && typeof value === "object" && "error" in value && response.status >= 400)) {
    throw new WebDriverError(`${method} ${path}`, value?.error ?? response.status, value?.message ?? text);
  }
  return value;
}

/** An element found in the page; pass it back to commands or scripts as is. */
export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }
  toJSON() {
    return { [ELEMENT_KEY]: this.id };
  }
  click() {
    return this.session.command("POST", `/element/${this.id}/click`, {});
  }
  sendKeys(text) {
    return this.session.command("POST", `/element/${this.id}/value`, { text });
  }
  text() {
    return this.session.command("GET", `/element/${this.id}/text`);
  }
  attribute(name) {
    return this.session.command("GET", `/element/${this.id}/attribute/${encodeURIComponent(name)}`);
  }
  /** PNG bytes of this element. */
  async screenshot() {
    return Buffer.from(await this.session.command("GET", `/element/${this.id}/screenshot`), "base64");
  }
}

export class Session {
  constructor(driverUrl, id, capabilities) {
    this.driverUrl = driverUrl;
    this.id = id;
    this.capabilities = capabilities;
  }

  /** Creates a session on the driver at `driverUrl` with these capabilities. */
  static async create(driverUrl, alwaysMatch) {
    const value = await request(driverUrl, "POST", "/session", {
      capabilities: { alwaysMatch },
    });
    return new Session(driverUrl, value.sessionId, value.capabilities);
  }

  command(method, path, body) {
    return request(this.driverUrl, method, `/session/${this.id}${path}`, body);
  }

  navigate(url) {
    return this.command("POST", "/url", { url });
  }
  url() {
    return this.command("GET", "/url");
  }
  title() {
    return this.command("GET", "/title");
  }
  source() {
    return this.command("GET", "/source");
  }
  setTimeouts(timeouts) {
    return this.command("POST", "/timeouts", timeouts);
  }

  #wrap(value) {
    if (Array.isArray(value)) return value.map((v) => this.#wrap(v));
    if (value && typeof value === "object" && ELEMENT_KEY in value) return new Element(this, value[ELEMENT_KEY]);
    return value;
  }

  async findElement(selector) {
    return this.#wrap(await this.command("POST", "/element", { using: "css selector", value: selector }));
  }
  async findElements(selector) {
    return this.#wrap(await this.command("POST", "/elements", { using: "css selector", value: selector }));
  }

  /** Runs `script` (a function body) in the page; `arguments` holds `args`. */
  async execute(script, args = []) {
    return this.#wrap(await this.command("POST", "/execute/sync", { script, args }));
  }
  /** Like execute; the script calls `arguments[arguments.length - 1](result)` when done. */
  async executeAsync(script, args = []) {
    return this.#wrap(await this.command("POST", "/execute/async", { script, args }));
  }

  /** PNG bytes of the whole view. */
  async screenshot() {
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }

  async delete() {
    await request(this.driverUrl, "DELETE", `/session/${this.id}`);
  }
}

/** Waits until the driver at `driverUrl` answers /status as ready. */
export async function waitForDriver(driverUrl, { attempts = 100, intervalMs = 50 } = {}) {
  for (let i = 0; i < attempts; i++) {
    try {
      const value = await request(driverUrl, "GET", "/status");
      if (value?.ready !== false) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
  throw new Error(`WebDriver at ${driverUrl} did not become ready`);
}
