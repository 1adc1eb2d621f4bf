// A small driver of headless Chromium over its DevTools pipe, and a static web
// server that can be stopped: all the page's tests need, without packages.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";

const kTypes = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
  ".png": "image/png", ".gif": "image/gif", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
};

// Serves a folder on 127.0.0.1 at a free port; close() stops it, dropping
// connections still open, so the page is then truly offline.
export async function serve(folder) {
  const sockets = new Set();
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    let file = join(folder, path.endsWith("/") ? path + "index.html" : path);
    try {
      if (statSync(file).isDirectory()) file = join(file, "index.html");
      const body = readFileSync(file);
      response.writeHead(200, { "Content-Type": kTypes[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => {
      for (const s of sockets) s.destroy();
      server.close(resolve);
    }),
  };
}

// Waits until check() gives something other than false, null or undefined, and
// gives that; fails with what is described after the deadline.
export async function until(check, what, seconds = 30) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value !== false && value !== null && value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export class Browser {
  static async launch() {
    const profile = mkdtempSync(join(tmpdir(), "mirvane-chromium-"));
    const child = spawn(process.env.MIRVANE_CHROMIUM || "chromium", [
      "--headless=new", "--remote-debugging-pipe", `--user-data-dir=${profile}`, "--no-first-run",
      "--no-default-browser-check", "--disable-gpu", "--no-sandbox", "--window-size=800,600",
      "--disable-background-timer-throttling", "--disable-renderer-backgrounding", "about:blank",
    ], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const browser = new Browser(child, profile);
    child.stderr.on("data", (d) => browser.stderr.push(String(d)));
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.stderr = [];
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    let buffer = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0;) {
        const message = JSON.parse(buffer.subarray(0, end).toString());
        buffer = buffer.subarray(end + 1);
        this.receive(message);
      }
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const { resolve, reject, method } = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) reject(new Error(`${method}: ${message.error.message}`));
      else resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }

  // Every event from now on with this method (and session), handed to listener.
  on(method, listener, sessionId = undefined) {
    const wrapped = (m) => {
      if (m.method === method && (sessionId === undefined || m.sessionId === sessionId)) listener(m.params);
    };
    this.listeners.push(wrapped);
    return () => this.listeners.splice(this.listeners.indexOf(wrapped), 1);
  }

  // A page, in a context of its own (browserContextId) when given: one with no
  // cache, no cookies and no service worker of its own yet.
  async newPage(url, browserContextId = undefined) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank", browserContextId });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    page.on("Runtime.exceptionThrown", (e) => page.errors.push(e.exceptionDetails));
    if (url) await page.open(url);
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send("Browser.close"), new Promise((r) => setTimeout(r, 5000))]);
    } finally {
      this.child.kill();
      const ended = () => this.child.exitCode !== null || this.child.signalCode !== null;
      await new Promise((resolve) => (ended() ? resolve() : this.child.on("exit", resolve)));
      // Chromium's helper processes can outlive the browser and still write into
      // the profile; a temporary folder left behind must not fail the run, nor
      // keep the hooks after this one from closing what they opened.
      try {
        rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      } catch {}
    }
  }
}

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.errors = [];
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }
  on(method, listener) {
    return this.browser.on(method, listener, this.sessionId);
  }

  // Opens the page and waits until the program in the new document has started.
  async open(url) {
    await this.send("Page.navigate", { url });
    await this.ready();
  }
  async reload() {
    await this.evaluate("window.leaving = true");
    await this.send("Page.reload");
    await this.ready();
  }
  ready() {
    return until(() => this.evaluate("!window.leaving && document.body !== null && 'ready' in document.body.dataset")
                           .catch(() => false), "the page to start");
  }

  // The value of an expression in the page; promises are awaited.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send("Runtime.evaluate", {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Where an element is, in the page's coordinates: [left, top, width, height].
  async box(selector) {
    return this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
                                   return [r.left, r.top, r.width, r.height]; })()`);
  }
  async click(selector) {
    const [x, y, w, h] = await this.box(selector);
    await this.mouse("mousePressed", x + w / 2, y + h / 2, "left");
    await this.mouse("mouseReleased", x + w / 2, y + h / 2, "left");
  }
  // A mouse or pen event: pressed, moved or released, with the buttons held.
  mouse(type, x, y, button = "none", pointerType = "mouse", buttons = undefined) {
    const held = buttons ?? (type === "mouseReleased" ? 0 : { none: 0, left: 1, right: 2, middle: 4 }[button]);
    return this.send("Input.dispatchMouseEvent", { type, x, y, button, buttons: held, clickCount: 1, pointerType });
  }
  // Fingers as [x, y, id]: touchStart and touchMove list every finger down,
  // touchEnd the ones that lift.
  touch(type, points) {
    return this.send("Input.dispatchTouchEvent", { type, touchPoints: points.map(([x, y, id]) => ({ x, y, id })) });
  }
  async key(key, code, keyCode, modifiers = 0, text = undefined) {
    await this.send("Input.dispatchKeyEvent", { type: text ? "keyDown" : "rawKeyDown", key, code,
                                                windowsVirtualKeyCode: keyCode, modifiers, text });
    await this.send("Input.dispatchKeyEvent", { type: "keyUp", key, code, windowsVirtualKeyCode: keyCode, modifiers });
  }
}
