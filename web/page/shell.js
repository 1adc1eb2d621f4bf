// The page's script: it hands what the user does to the core (main.cpp) and does
// what the core's Platform asks of the page (webplatform.cpp). It decides nothing.
"use strict";

// The runtime (mirvane.js, loaded next) reads this and defines globals of its own
// (run among them), so everything else here stays inside the block below.
var Module = {};

{
const $ = (id) => document.getElementById(id);
const canvas = $("canvas");
const context = canvas.getContext("2d", { alpha: false });

// The start picture as the page has it (index.html shows it early), read as a
// file is read.
const startPicture = $("start").decode().then(() => decodeBlob($("start")));

// A file's bytes (a blob) or an image element, decoded to pixels as the file
// holds them, as the desktop reads them: no colour profile applied, no
// premultiplication.
function decodeBlob(blob) {
  return createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
}

function pixelsOf(image, back) {
  const surface = new OffscreenCanvas(image.width, image.height);
  const c = surface.getContext("2d");
  c.fillStyle = "#" + (back & 0xffffff).toString(16).padStart(6, "0");
  c.fillRect(0, 0, image.width, image.height);
  c.drawImage(image, 0, 0);
  return c.getImageData(0, 0, image.width, image.height).data;
}

// ---- Calling the core ---------------------------------------------------------

// One thing at a time: while a command waits for a dialog, nothing else reaches
// the core (its stack is set aside and must come back as it was).
let working = false;
let inputEnabled = true;
let closed = false;
let pendingSize = null;

async function run(name, ...args) {
  if (working || closed) return;
  working = true;
  closeMenus();
  try {
    await Module.ccall(name, "number", args.map((a) => typeof a), args, { async: true });
  } finally {
    working = false;
    if (pendingSize) resize();
  }
}
const command = (name) => run("mirvane_command", name);

function ready() {
  return !working && inputEnabled && !closed && Mirvane.started;
}

// ---- The window ----------------------------------------------------------------

function sizeOfClient() {
  const box = $("client").getBoundingClientRect();
  return [Math.max(1, Math.floor(box.width)), Math.max(1, Math.floor(box.height))];
}

function sizeCanvas(w, h) {
  canvas.width = w;
  canvas.height = h;
  canvas.style.width = w + "px";
  canvas.style.height = h + "px";
}

function resize() {
  pendingSize = sizeOfClient();
  if (working || !Mirvane.started) return;
  const [w, h] = pendingSize;
  pendingSize = null;
  if (w === canvas.width && h === canvas.height) return;
  sizeCanvas(w, h);
  Module._mirvane_resize(w, h);
}

async function start() {
  const image = await startPicture;
  const rgba = pixelsOf(image, 0xffffff);
  const at = Module._malloc(rgba.length);
  HEAPU8.set(rgba, at);
  const [w, h] = sizeOfClient();
  sizeCanvas(w, h);
  Mirvane.started = true;
  canvas.dataset.live = "";
  Module._mirvane_start(at, image.width, image.height, w, h);
  Module._free(at);
  new ResizeObserver(resize).observe($("client"));
  document.body.dataset.ready = "";
}

// ---- Pointer: mouse, pen and finger ------------------------------------------------

const kLeft = 1, kRight = 2, kMiddle = 4;
const buttonCode = (button) => [kLeft, kMiddle, kRight][button] ?? 0;
let drawing = null;  // the pointer that pressed first, while it is down
let pausing = null;  // a second finger, which pauses as the right button does

function point(e) {
  const box = canvas.getBoundingClientRect();
  return [e.clientX - box.left, e.clientY - box.top];
}
const pointer = (kind, button, e) => Module._mirvane_pointer(kind, button, ...point(e));

canvas.addEventListener("pointerdown", (e) => {
  if (!ready()) return;
  e.preventDefault();
  if (e.pointerType === "touch" && drawing !== null) {
    if (pausing !== null) return;
    pausing = e.pointerId;
    pointer(0, kRight, e);
    return;
  }
  const button = e.pointerType === "touch" ? kLeft : buttonCode(e.button);
  if (drawing === null) drawing = e.pointerId;
  canvas.setPointerCapture(e.pointerId);
  pointer(0, button, e);
});

canvas.addEventListener("pointermove", (e) => {
  if (!ready() || e.pointerId === pausing) return;
  if (drawing !== null && e.pointerId !== drawing) return;
  pointer(1, e.buttons & 7, e);
});

function release(e) {
  if (e.pointerId === pausing) {
    pausing = null;
    if (ready()) pointer(2, kRight, e);
    return;
  }
  if (drawing !== null && e.pointerId !== drawing) return;
  if (e.buttons === 0) drawing = null;
  const button = e.pointerType === "touch" || e.type === "pointercancel" ? kLeft : buttonCode(e.button);
  if (ready()) pointer(2, button, e);
}
canvas.addEventListener("pointerup", release);
canvas.addEventListener("pointercancel", release);
canvas.addEventListener("contextmenu", (e) => e.preventDefault());

// ---- Keys -------------------------------------------------------------------------------

const kArrows = { ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40 };
const kShortcuts = { z: "mnuEDITUNDO", a: "mnuEDITERS", s: "mnuFILESAVE", c: "mnuEDITCOPY" };

// A dialog that waits for an answer, or the history window in front, takes the keys.
const keysTaken = () => document.querySelector("dialog:modal") || $("historybox").contains(document.activeElement);

document.addEventListener("keydown", (e) => {
  if (keysTaken() || !ready()) return;
  const chord = e.ctrlKey || e.altKey || e.metaKey;
  if (e.altKey && !e.ctrlKey && menuKey(e)) return;
  if (openMenu() && menuKey(e)) return;
  const shortcut = e.ctrlKey && !e.altKey && !e.metaKey && kShortcuts[e.key.toLowerCase()];
  if (shortcut) {
    e.preventDefault();
    command(shortcut);
    return;
  }
  // Ctrl+V comes as the paste event, which carries what was pasted.
  const code = kArrows[e.key] ?? 0;
  let typed = 0;
  if (e.key === "Escape") typed = 27;
  else if (e.key.length === 1 && e.key.charCodeAt(0) < 128 && !chord) typed = e.key.charCodeAt(0);
  if (code === 0 && typed === 0) return;
  e.preventDefault();
  Module._mirvane_key(code, typed);
});

// ---- Menus --------------------------------------------------------------------------------

const openMenu = () => document.querySelector(".menu.open");
function closeMenus() {
  for (const m of document.querySelectorAll(".menu.open")) m.classList.remove("open");
}
function showMenu(menu) {
  closeMenus();
  menu.classList.add("open");
  menu.querySelector(".items button").focus();
}

// Alt and a menu's letter open it; in an open menu, an item's letter chooses it
// and Esc closes it.
function menuKey(e) {
  const key = e.key.toLowerCase();
  const open = openMenu();
  if (open && e.key === "Escape") {
    closeMenus();
  } else if (open && !e.altKey) {
    const item = open.querySelector(`.items button[data-key="${key}"]`);
    if (!item) return false;
    item.click();
  } else {
    const top = document.querySelector(`.menu > .top[data-key="${key}"]`);
    if (!top) return false;
    showMenu(top.parentElement);
  }
  e.preventDefault();
  return true;
}

for (const top of document.querySelectorAll(".menu > .top")) {
  top.addEventListener("click", () => {
    const menu = top.parentElement;
    if (menu.classList.contains("open")) closeMenus();
    else if (ready()) showMenu(menu);
  });
  top.addEventListener("pointerenter", () => {
    if (openMenu() && !top.parentElement.classList.contains("open")) showMenu(top.parentElement);
  });
}
for (const item of document.querySelectorAll(".items button")) {
  item.addEventListener("click", () => {
    closeMenus();
    if (!ready()) return;
    if (item.id === "mnuEDITHISTORY") showHistory();
    else command(item.id);
  });
}
document.addEventListener("pointerdown", (e) => {
  if (!e.target.closest(".menu")) closeMenus();
});

// ---- The history window: 編集 > 履歴 ------------------------------------------------

// A slider over the moments of the making, marked at the strokes' ends, showing
// the canvas of the moment it is at; the end is now, the live canvas.
const kSpeeds = [1, 4, 16];
const historyBox = $("historybox"), slider = $("historySlider"), playButton = $("historyPlay");
let strokeEnds = [];
let player = null;

function refreshHistory() {
  stopPlaying();
  slider.max = String(Module._mirvane_steps());
  const ends = UTF8ToString(Module._mirvane_strokeEnds());
  strokeEnds = ends ? ends.split(",").map(Number) : [];
  $("historyMarks").replaceChildren(...strokeEnds.map((end) => new Option("", String(end))));
  slider.value = slider.max;
}

function goTo(step) {
  slider.value = String(step);
  Module._mirvane_showMoment(Number(slider.value));
}

// Not while a stroke is drawn: the pen goes on, and looking back waits.
function showHistory() {
  if (!Module._mirvane_lookBack(1)) return;
  refreshHistory();
  historyBox.show();
  slider.focus();
}

function closeHistory() {
  stopPlaying();
  historyBox.close();
  Module._mirvane_lookBack(0);
}

function stopPlaying() {
  clearInterval(player);
  player = null;
  playButton.textContent = "再生";
}

// Play goes on from the moment shown, or from the start when that is now; each
// 50 ms moves on by as many ticks of the pen as the speed, and it stops at now.
function play() {
  if (player !== null) return stopPlaying();
  if (slider.value === slider.max) goTo(0);
  playButton.textContent = "一時停止";
  player = setInterval(() => {
    goTo(Module._mirvane_stepAfterTicks(Number(slider.value), kSpeeds[$("historySpeed").selectedIndex]));
    if (slider.value === slider.max) stopPlaying();
  }, 50);
}

slider.addEventListener("input", () => goTo(slider.value));
playButton.addEventListener("click", play);
$("historyClose").addEventListener("click", closeHistory);
$("historyDrawHere").addEventListener("click", () => {
  stopPlaying();
  run("mirvane_drawFromMoment", Number(slider.value));
});
// Home and End go to the start and to now, the arrows from stroke end to stroke
// end, wherever the focus is in the window but on the speed's list; Esc closes.
historyBox.addEventListener("keydown", (e) => {
  const at = Number(slider.value), now = Number(slider.max);
  let to = null;
  if (e.key === "Escape") {
    e.preventDefault();
    return closeHistory();
  }
  if (e.target === $("historySpeed")) return;
  if (e.key === "Home") to = 0;
  else if (e.key === "End") to = now;
  else if (e.key === "ArrowLeft") to = strokeEnds.findLast((end) => end < at) ?? 0;
  else if (e.key === "ArrowRight") to = strokeEnds.find((end) => end > at) ?? now;
  if (to === null) return;
  e.preventDefault();
  goTo(to);
});

// ---- Pictures in: drop and paste -------------------------------------------------------

// What was dropped or pasted, for the core to take: { blob }, the blob being
// null when it held no picture.
let shared = null;

document.addEventListener("dragover", (e) => e.preventDefault());
document.addEventListener("drop", (e) => {
  e.preventDefault();
  if (!ready()) return;
  shared = { blob: e.dataTransfer.files[0] ?? null };
  run("mirvane_drop");
});
document.addEventListener("paste", (e) => {
  if (keysTaken() || !ready()) return;
  e.preventDefault();
  shared = { blob: [...e.clipboardData.files].find((f) => f.type.startsWith("image/")) ?? null };
  command("mnuEDITPASTE");
});

// A picture on the clipboard, asked for when Edit > Paste is chosen from the
// menu; the browser may ask the user first, and a refusal leaves nothing.
async function clipboardPicture() {
  try {
    for (const item of await navigator.clipboard.read()) {
      const type = item.types.find((t) => t.startsWith("image/"));
      if (type) return await item.getType(type);
    }
  } catch (error) {
    console.warn("clipboard:", error.message);
  }
  return null;
}

// Closing with a changed canvas: the browser asks with its own words and buttons.
window.addEventListener("beforeunload", (e) => {
  if (closed || !Mirvane.started || !Module._mirvane_modified()) return;
  e.preventDefault();
  e.returnValue = "";
});

// ---- Dialogs ------------------------------------------------------------------------------

// Shows a dialog until one of its buttons is pressed; Esc presses the last one.
function answer(dialog, setUp) {
  return new Promise((resolve) => {
    const buttons = [...dialog.querySelectorAll("footer button")];
    const done = (value) => {
      dialog.removeEventListener("cancel", cancel);
      for (const b of buttons) b.onclick = null;
      dialog.close();
      resolve(value);
    };
    const cancel = (e) => {
      e.preventDefault();
      done(dialog.dataset.escape);
    };
    dialog.addEventListener("cancel", cancel);
    for (const b of buttons) b.onclick = () => done(b.value);
    dialog.showModal();
    setUp?.(done);
  });
}

function messageBox(kind, prompt, title, last) {
  const box = $("msgbox");
  box.className = kind;
  box.querySelector("header").textContent = title;
  box.querySelector(".text").textContent = prompt;
  box.dataset.escape = last;
  return answer(box, () => box.querySelector(`[value="${last}"]`).focus());
}

let chosenFile = null;
let held = null;
let decoded = null;

// Offers the file as a download under the name; the browser decides where it lands.
function offer(name, blob) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  Mirvane.lastDownload = { name, type: blob.type, size: blob.size };
}

// All of a stream's bytes through a transform (the browser's compression), or
// null when the stream fails or gives more than limit bytes.
async function through(blob, transform, limit = Infinity) {
  const chunks = [];
  let total = 0;
  try {
    const reader = blob.stream().pipeThrough(transform).getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel();
        return null;
      }
      chunks.push(value);
    }
  } catch {
    return null;
  }
  const all = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

// What the core's Platform asks of the page.
const Mirvane = (window.Mirvane = {
  started: false,

  setCaption(text) {
    $("caption").textContent = text;
    document.title = text;
  },
  setChecked(item, checked) {
    const id = ["mnuEDITERS", "mnuLINEa", "mnuLINEb", "mnuLINEC", "mnuLINEd"][item];
    $(id).setAttribute("aria-checked", String(checked));
  },
  setBusy(busy) {
    document.body.classList.toggle("busy", busy);
  },
  setInputEnabled(enabled) {
    inputEnabled = enabled;
    document.body.classList.toggle("held", !enabled);
  },
  // What the window was handed while the history window was open: it goes to now.
  historyChanged() {
    refreshHistory();
  },
  canRead(format) {
    if (format !== "webp") return false;
    const probe = document.createElement("canvas");
    probe.width = probe.height = 1;
    return probe.toDataURL("image/webp").startsWith("data:image/webp");
  },
  showPixels(rgba, left, top, width, height) {
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    context.putImageData(new ImageData(pixels, width, height), left, top);
  },

  // File > Exit, once the core has let it: a page may close only a window its
  // own script opened, so otherwise it leaves itself for an empty page.
  unload() {
    setTimeout(() => run("mirvane_close"));
  },
  close() {
    closed = true;
    window.close();
    location.replace("about:blank");
  },

  // A question (Yes, No) or a warning (OK); the last button is the default and
  // what Esc presses.
  async ask(prompt, title) {
    return (await messageBox("ask", prompt, title, "no")) === "yes" ? 1 : 0;
  },
  async warn(prompt, title) {
    await messageBox("warn", prompt, title, "ok");
  },

  // The browser's file chooser; a cancelled chooser says so with its own event.
  chooseFile(accept) {
    const chooser = $("chooser");
    chooser.accept = accept;
    chooser.value = "";
    return new Promise((resolve) => {
      chooser.onchange = () => {
        chosenFile = chooser.files[0] ?? null;
        resolve(chosenFile ? chosenFile.name : null);
      };
      chooser.oncancel = () => resolve(null);
      chooser.click();
    });
  },

  // What a source holds, for the core to take in: the chosen file, or what was
  // dropped or pasted; false when it holds nothing.
  async hold(source) {
    if (source === "file") held = chosenFile;
    else if (shared) held = shared.blob;
    else held = await clipboardPicture();
    shared = null;
    return held !== null;
  },
  // Its first bytes, by which the core tells a recording.
  async readStart(count) {
    return new Uint8Array(await held.slice(0, count).arrayBuffer());
  },

  // What is held, decoded as a picture and kept for fillPixels.
  async decode(maxBytes) {
    const blob = held;
    held = null;
    if (blob.size > maxBytes) return -1;
    try {
      decoded = await decodeBlob(blob);
    } catch {
      return -1;
    }
    return { width: decoded.width, height: decoded.height };
  },
  fillPixels(target, width, height, back) {
    target.set(pixelsOf(decoded, back));
    decoded.close();
    decoded = null;
  },

  async chooseSaveName(name, rows, row) {
    const box = $("savebox");
    const type = $("saveType");
    type.replaceChildren(...rows.map((r, i) => new Option(r, String(i + 1))));
    type.value = String(Math.max(row, 1));
    $("saveName").value = name;
    box.dataset.escape = "cancel";
    const chosen = await answer(box, (done) => {
      $("saveName").focus();
      box.querySelector("form").onsubmit = (e) => {
        e.preventDefault();
        done("save");
      };
    });
    const typed = $("saveName").value.trim();
    return chosen === "save" && typed ? { name: typed, row: Number(type.value) } : null;
  },

  // A download of the picture under the name; BMP comes encoded already.
  async download(name, type, data, width, height) {
    let blob;
    if (type === "image/bmp") {
      blob = new Blob([data], { type });
    } else {
      const surface = new OffscreenCanvas(width, height);
      surface.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(data.buffer), width, height), 0, 0);
      blob = await surface.convertToBlob({ type, quality: 0.9 });
      if (blob.type !== type) return 0;  // the browser cannot write this format
    }
    offer(name, blob);
    return 1;
  },

  // A recording: the header, then the body as one zlib stream, which is what the
  // browser's "deflate" format is.
  async saveRecording(name, header, body) {
    const stream = await through(new Blob([body]), new CompressionStream("deflate"));
    if (stream === null) return 0;
    offer(name, new Blob([header, stream], { type: "application/octet-stream" }));
    return 1;
  },
  // The recording held, from the offset on, inflated: at most size bytes, the
  // stream ending with the file (the browser refuses bytes after its end).
  async inflate(from, size) {
    const blob = held;
    held = null;
    return through(blob.slice(from), new DecompressionStream("deflate"), size);
  },

  copyToClipboard(rgba, width, height) {
    const pixels = new Uint8ClampedArray(rgba);  // the core's copy goes away
    const png = (async () => {
      const surface = new OffscreenCanvas(width, height);
      surface.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
      return surface.convertToBlob({ type: "image/png" });
    })();
    navigator.clipboard
      .write([new ClipboardItem({ "image/png": png })])
      .catch((error) => console.warn("clipboard:", error.message));
  },

  // The colour dialog: the colour (0x00BBGGRR) and the sixteen custom colours,
  // which it changes in place; the chosen colour, or null on Cancel.
  async chooseColour(colour, custom) {
    const box = $("colourbox");
    const pick = $("colourPick");
    const toHex = (bgr) => "#" + [bgr & 255, (bgr >> 8) & 255, (bgr >> 16) & 255].map((v) => v.toString(16).padStart(2, "0")).join("");
    const toBgr = (hex) => parseInt(hex.slice(1, 3), 16) | (parseInt(hex.slice(3, 5), 16) << 8) | (parseInt(hex.slice(5, 7), 16) << 16);
    const kept = custom;
    let next = 0;
    const swatches = [...Array(16)].map((_, i) => {
      const b = document.createElement("button");
      b.style.background = toHex(kept[i]);
      b.title = toHex(kept[i]);
      b.onclick = () => {
        pick.value = toHex(kept[i]);
        next = i;
      };
      return b;
    });
    $("customColours").replaceChildren(...swatches);
    pick.value = toHex(colour);
    const add = box.querySelector('[value="add"]');
    add.onclick = () => {
      kept[next] = toBgr(pick.value);
      swatches[next].style.background = swatches[next].title = pick.value;
      next = (next + 1) % 16;
    };
    box.dataset.escape = "cancel";
    const chosen = await answer(box, () => box.querySelector('[value="ok"]').focus());
    return chosen === "ok" ? toBgr(pick.value) : null;
  },

  async showAbout() {
    const box = $("about");
    box.dataset.escape = "ok";
    await answer(box, () => box.querySelector('[value="ok"]').focus());
  },

  openLink(link) {
    const address = ["manual/manual.html", "manual/index.html"][link];
    if (address) window.open(address, "_blank", "noopener");
  },

  // For tests and replays: what the core was given from now on.
  startLog() {
    Module._mirvane_startLog();
  },
  log() {
    return UTF8ToString(Module._mirvane_log());
  },
});

Module.canvas = canvas;
Module.onRuntimeInitialized = () => start();

if ("serviceWorker" in navigator && location.protocol !== "file:") {
  navigator.serviceWorker.register("sw.js").catch((error) => console.warn("offline:", error.message));
}
}
