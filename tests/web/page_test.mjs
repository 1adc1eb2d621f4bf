// The page in headless Chromium, driven as a person would: strokes by mouse, pen
// and finger give the canvas the desktop's core gives for the same events, bit
// for bit; the menus, the dialogs, pictures in and out, and a start without a
// network.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, describe, test } from "node:test";

import { Browser, serve, until } from "./browser.mjs";

const site = process.env.MIRVANE_SITE;
const replayTool = process.env.MIRVANE_REPLAY;
const work = mkdtempSync(join(tmpdir(), "mirvane-page-"));
let browser, server;

before(async () => {
  server = await serve(site);
  browser = await Browser.launch();
});
after(async () => {
  try {
    await browser?.close();
  } finally {
    await server?.close();
    rmSync(work, { recursive: true, force: true });
  }
});

// Each test's pages close after it, so that the next one is the page in front.
const pages = [];
afterEach(async () => {
  for (const page of pages.splice(0)) await browser.send("Target.closeTarget", { targetId: page.targetId }).catch(() => {});
});

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The canvas as shown: its size and its pixels' SHA-256, bytes R, G, B, A.
async function shown(page) {
  return page.evaluate(`(async () => {
    const c = document.getElementById("canvas");
    const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const hash = await crypto.subtle.digest("SHA-256", data);
    return { width: c.width, height: c.height,
             hash: [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, "0")).join("") };
  })()`);
}

// The pixel at (x, y) of the canvas as [r, g, b].
const pixelAt = (page, x, y) =>
  page.evaluate(`[...document.getElementById("canvas").getContext("2d").getImageData(${x}, ${y}, 1, 1).data.slice(0, 3)]`);

// The native core given the page's log: its caption and its canvas's hash; with
// a recording's path, the making is also saved there as the desktop saves it.
function replay(log, recording = undefined) {
  const out = join(work, "replayed.rgba");
  const args = [process.env.MIRVANE_START, out, ...(recording ? [recording] : [])];
  const run = spawnSync(replayTool, args, { input: log, encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  return { caption: run.stdout.trim(), hash: sha256(readFileSync(out)) };
}

// The hash of the canvas the native core shows at the recording's end.
function replayRecording(path) {
  const out = join(work, "recording.rgba");
  const run = spawnSync(replayTool, ["--open", path, out], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  return sha256(readFileSync(out));
}

const ticks = (page) => page.evaluate("Mirvane.log().split('\\n').filter((l) => l === 'tick').length");
async function waitTicks(page, count) {
  const from = await ticks(page);
  await until(async () => (await ticks(page)) >= from + count, `${count} ticks`);
}
const title = (page) => page.evaluate("document.title");
const isOpen = (page, id) => page.evaluate(`document.getElementById("${id}").open`);
const checked = (page, id) => page.evaluate(`document.getElementById("${id}").getAttribute("aria-checked")`);

async function canvasOrigin(page) {
  const [x, y] = await page.box("#canvas");
  return [x, y];
}

// A mouse or pen stroke along the points, the chase running a few ticks after each.
async function stroke(page, points, pointerType = "mouse") {
  const [ox, oy] = await canvasOrigin(page);
  const [first, ...rest] = points;
  await page.mouse("mousePressed", ox + first[0], oy + first[1], "left", pointerType);
  for (const [x, y] of rest) {
    await page.mouse("mouseMoved", ox + x, oy + y, "left", pointerType, 1);
    await waitTicks(page, 2);
  }
  const [x, y] = points.at(-1);
  await page.mouse("mouseReleased", ox + x, oy + y, "left", pointerType);
}

async function menu(page, top, item) {
  await page.click(`#${top} > .top`);
  await until(() => page.evaluate(`document.getElementById("${top}").classList.contains("open")`), `${top} to open`);
  await page.click(`#${item}`);
}

async function freshPage(url = server.url) {
  const page = await browser.newPage(url);
  pages.push(page);
  await page.evaluate("Mirvane.startLog()");
  return page;
}

// A 24-bit BMP of w x h whose pixel (x, y) is [r, g, b] = colour(x, y).
function bmp(w, h, colour) {
  const row = Math.ceil((w * 3) / 4) * 4;
  const file = Buffer.alloc(54 + row * h);
  file.write("BM", 0, "latin1");
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(w, 18);
  file.writeInt32LE(h, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) {
      const [r, g, b] = colour(x, y);
      const at = 54 + (h - 1 - y) * row + x * 3;
      file[at] = b;
      file[at + 1] = g;
      file[at + 2] = r;
    }
  return file;
}
const pattern = (x, y) => [x * 6, y * 8, (x + y) % 256];

async function openFile(page, path) {
  await page.send("Page.setInterceptFileChooserDialog", { enabled: true });
  const chooser = new Promise((resolve) => {
    const off = page.on("Page.fileChooserOpened", (e) => {
      off();
      resolve(e);
    });
  });
  await menu(page, "mnuFILE", "mnuFILEOPEN");
  const { backendNodeId } = await chooser;
  await page.send("DOM.setFileInputFiles", { files: [path], backendNodeId });
}

// The failure message, closed with OK.
async function expectCannotOpen(page, what) {
  await until(() => isOpen(page, "msgbox"), `the failure message for ${what}`);
  assert.equal(await page.evaluate("document.querySelector('#msgbox .text').textContent"), "ファイルが開けません");
  await page.click("#msgbox button[value=ok]");
  await until(async () => !(await isOpen(page, "msgbox")), "the message to close");
}

// A download's bytes once the browser has finished it.
async function downloaded(path) {
  await until(() => existsSync(path) && readFileSync(path).length > 0 && !existsSync(path + ".crdownload"), path);
  return readFileSync(path);
}

async function expectPattern(page, w, h) {
  for (const [x, y] of [[0, 0], [w - 1, 0], [5, 7], [w - 1, h - 1], [w, 0], [0, h]]) {
    const expected = x < w && y < h ? pattern(x, y) : [255, 255, 255];
    assert.deepEqual(await pixelAt(page, x, y), expected, `pixel ${x}, ${y}`);
  }
}

describe("strokes", () => {
  test("mouse and pen strokes, keys between them, are the desktop core's to the bit", async () => {
    const page = await freshPage();
    const start = await shown(page);
    await stroke(page, [[120, 140], [180, 150], [220, 210], [160, 260], [100, 200]]);
    await page.key("ArrowUp", "ArrowUp", 38);
    await page.key("ArrowLeft", "ArrowLeft", 37);
    await page.key("7", "Digit7", 55, 0, "7");
    await stroke(page, [[300, 100], [340, 180], [260, 220]], "pen");
    const log = await page.evaluate("Mirvane.log()");
    const canvas = await shown(page);
    assert.notEqual(canvas.hash, start.hash, "the strokes drew nothing");
    const native = replay(log);
    assert.equal(canvas.hash, native.hash, `the canvas differs from the native core's; log:\n${log}`);
    assert.equal(await title(page), native.caption);
    assert.match(await page.evaluate("document.getElementById('caption').textContent"), /^Mirvane/);
    assert.deepEqual(page.errors, []);
  });

  test("a finger draws as the left button; a second finger pauses until it lifts", async () => {
    const page = await freshPage();
    const start = await shown(page);
    const [ox, oy] = await canvasOrigin(page);
    const first = (x, y) => [ox + x, oy + y, 0], second = (x, y) => [ox + x, oy + y, 1];
    await page.touch("touchStart", [first(150, 150)]);
    await page.touch("touchMove", [first(200, 170)]);
    await waitTicks(page, 3);
    const running = await title(page);
    await page.touch("touchStart", [first(200, 170), second(50, 50)]);
    await until(async () => (await title(page)) !== running, "the pause in the title");
    const paused = await ticks(page);
    await page.touch("touchMove", [first(260, 230), second(50, 50)]);
    assert.equal(await ticks(page), paused, "the chase ran while paused");
    await page.touch("touchEnd", [second(50, 50)]);
    await until(async () => (await title(page)) === running, "the pause to end");
    await waitTicks(page, 3);
    await page.touch("touchEnd", [first(260, 230)]);
    const log = await page.evaluate("Mirvane.log()");
    assert.match(log, /^down 2 /m, "the second finger did not press the right button");
    const canvas = await shown(page);
    assert.notEqual(canvas.hash, start.hash);
    assert.equal(canvas.hash, replay(log).hash, `log:\n${log}`);
  });
});

describe("menus", () => {
  test("the check marks follow the brush and the eraser, by menu and by Ctrl+A", async () => {
    const page = await freshPage();
    const brushes = ["mnuLINEa", "mnuLINEb", "mnuLINEC", "mnuLINEd"];
    assert.deepEqual(await Promise.all(brushes.map((b) => checked(page, b))), ["true", "false", "false", "false"]);
    for (const chosen of ["mnuLINEC", "mnuLINEd", "mnuLINEb", "mnuLINEa"]) {
      await menu(page, "mnuLINE", chosen);
      await until(async () => (await checked(page, chosen)) === "true", `${chosen} checked`);
      for (const b of brushes) assert.equal(await checked(page, b), String(b === chosen), `${b} after ${chosen}`);
    }
    assert.equal(await checked(page, "mnuEDITERS"), "false");
    await menu(page, "mnuEDIT", "mnuEDITERS");
    await until(async () => (await checked(page, "mnuEDITERS")) === "true", "the eraser checked");
    await page.key("a", "KeyA", 65, 2);
    await until(async () => (await checked(page, "mnuEDITERS")) === "false", "Ctrl+A to uncheck the eraser");
  });

  test("undo brings back the canvas before the stroke, by menu and by Ctrl+Z", async () => {
    const page = await freshPage();
    const start = await shown(page);
    await stroke(page, [[100, 100], [160, 120], [140, 180]]);
    const drawn = await shown(page);
    assert.notEqual(drawn.hash, start.hash);
    await menu(page, "mnuEDIT", "mnuEDITUNDO");
    await until(async () => (await shown(page)).hash === start.hash, "undo by menu");
    await page.key("z", "KeyZ", 90, 2);
    await until(async () => (await shown(page)).hash === drawn.hash, "Ctrl+Z to undo the undo");
  });

  test("clear all asks first, No being the default; Yes clears the whole canvas", async () => {
    const page = await freshPage();
    const start = await shown(page);
    await menu(page, "mnuEDIT", "mnuEDITCLR");
    await until(() => isOpen(page, "msgbox"), "the question");
    assert.equal(await page.evaluate("document.querySelector('#msgbox .text').textContent"), "全消去 - よろしいですか?");
    assert.equal(await page.evaluate("document.querySelector('#msgbox header').textContent"), "Mirvane");
    assert.equal(await page.evaluate("document.activeElement.value"), "no");
    await page.key("Enter", "Enter", 13, 0, "\r");
    await until(async () => !(await isOpen(page, "msgbox")), "the question to close");
    assert.equal((await shown(page)).hash, start.hash, "No cleared the canvas");
    await menu(page, "mnuEDIT", "mnuEDITCLR");
    await until(() => isOpen(page, "msgbox"), "the question again");
    await page.click("#msgbox button[value=yes]");
    await until(() => page.evaluate(`(() => { const c = document.getElementById("canvas");
      return c.getContext("2d").getImageData(0, 0, c.width, c.height).data.every((v) => v === 255); })()`),
      "a white canvas");
  });

  test("the colour dialog sets the brush colour and keeps its custom colours for the run", async () => {
    const page = await freshPage();
    await menu(page, "mnuLINE", "mnuLINECOL");
    await until(() => isOpen(page, "colourbox"), "the colour dialog");
    assert.equal(await page.evaluate("document.querySelectorAll('#customColours button').length"), 16);
    await page.evaluate("document.getElementById('colourPick').value = '#ff0000'");
    await page.click("#colourbox button[value=add]");
    await page.click("#colourbox button[value=ok]");
    await until(async () => !(await isOpen(page, "colourbox")), "the dialog to close");
    await stroke(page, [[100, 300], [200, 320], [150, 360]]);
    const red = await page.evaluate(`(() => { const c = document.getElementById("canvas");
      const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data; let n = 0;
      for (let i = 0; i < d.length; i += 4) n += d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0;
      return n; })()`);
    assert.ok(red > 0, "nothing was drawn in red");
    // Cancel keeps the colour; the custom colour added is there the next time.
    await menu(page, "mnuLINE", "mnuLINECOL");
    await until(() => isOpen(page, "colourbox"), "the colour dialog again");
    assert.equal(await page.evaluate("document.querySelector('#customColours button').title"), "#ff0000");
    assert.equal(await page.evaluate("document.getElementById('colourPick').value"), "#ff0000");
    await page.click("#colourbox button[value=cancel]");
    await until(async () => !(await isOpen(page, "colourbox")), "the dialog to close");
  });

  test("About shows the version and closes with OK; the manual opens beside the page", async () => {
    const page = await freshPage();
    await menu(page, "mnuHELP", "mnuHELPVER");
    await until(() => isOpen(page, "about"), "the About window");
    assert.match(await page.evaluate("document.getElementById('lblTitle').textContent"), /^Mirvane ver\.\d+\.\d+\.\d+b$/);
    await page.click("#about button[value=ok]");
    await until(async () => !(await isOpen(page, "about")), "About to close");

    await browser.send("Target.setDiscoverTargets", { discover: true });
    const opened = new Promise((resolve) => {
      const off = browser.on("Target.targetCreated", ({ targetInfo }) => {
        if (targetInfo.type !== "page" || targetInfo.targetId === page.targetId) return;
        off();
        resolve(targetInfo);
      });
    });
    await menu(page, "mnuHELP", "mnuHELPDOC");
    const manual = await opened;
    const url = await until(async () => {
      const { targetInfos } = await browser.send("Target.getTargets");
      const u = targetInfos.find((t) => t.targetId === manual.targetId)?.url;
      return u && u !== "about:blank" ? u : null;
    }, "the manual's address");
    assert.equal(url, server.url + "manual/manual.html");
    await browser.send("Target.closeTarget", { targetId: manual.targetId });
  });

  test("Exit asks about a changed canvas, and No keeps the page; unchanged, it leaves", async () => {
    const page = await freshPage();
    await stroke(page, [[100, 100], [150, 130]]);
    await menu(page, "mnuFILE", "mnuFILEEXIT");
    await until(() => isOpen(page, "msgbox"), "the quit question");
    assert.equal(await page.evaluate("document.querySelector('#msgbox .text').textContent"), "終了 - よろしいですか?");
    await page.click("#msgbox button[value=no]");
    await until(async () => !(await isOpen(page, "msgbox")), "the question to close");
    assert.equal(await page.evaluate("location.href"), server.url);
    // The browser's own prompt stands for the question when the page itself closes.
    assert.equal(await page.evaluate("Module._mirvane_modified()"), 1);

    // A page closes only a window its script opened; else it leaves for an empty page.
    const fresh = await freshPage();
    await menu(fresh, "mnuFILE", "mnuFILEEXIT");
    await until(async () => {
      const { targetInfos } = await browser.send("Target.getTargets");
      const target = targetInfos.find((t) => t.targetId === fresh.targetId);
      return target === undefined || target.url === "about:blank";
    }, "the page to close or leave");
  });
});

describe("pictures", () => {
  test("a file opened through the chooser becomes the canvas; one that is no picture is refused", async () => {
    const page = await freshPage();
    const file = join(work, "pattern.bmp");
    writeFileSync(file, bmp(40, 30, pattern));
    await openFile(page, file);
    await until(async () => (await pixelAt(page, 5, 7)).join() === pattern(5, 7).join(), "the picture");
    await expectPattern(page, 40, 30);

    const broken = join(work, "broken.bmp");
    writeFileSync(broken, "BM this is no picture");
    const before = await shown(page);
    await openFile(page, broken);
    await expectCannotOpen(page, "no picture");
    assert.equal((await shown(page)).hash, before.hash);
  });

  test("a drop opens the picture dropped", async () => {
    const page = await freshPage();
    const file = join(work, "dropped.bmp");
    writeFileSync(file, bmp(24, 16, pattern));
    const [ox, oy] = await canvasOrigin(page);
    const data = { items: [], files: [file], dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"])
      await page.send("Input.dispatchDragEvent", { type, x: ox + 50, y: oy + 50, data });
    await until(async () => (await pixelAt(page, 5, 7)).join() === pattern(5, 7).join(), "the dropped picture");
    await expectPattern(page, 24, 16);
  });

  test("Save writes PNG, JPEG and BMP downloads; the PNG and the BMP open again to the same canvas", async () => {
    const page = await freshPage();
    const downloads = join(work, "downloads");
    await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    await stroke(page, [[100, 100], [200, 150], [120, 220]]);
    const drawn = await shown(page);
    const save = async (name, row) => {
      await page.key("s", "KeyS", 83, 2);
      await until(() => isOpen(page, "savebox"), "the save dialog");
      await page.evaluate(`document.getElementById("saveName").value = "${name}";
                           document.getElementById("saveType").value = "${row}";`);
      await page.click("#savebox button[value=save]");
    };
    await save("drawing", 1);
    const png = join(downloads, "drawing.png");
    const bytes = await downloaded(png);
    assert.equal(bytes.subarray(1, 4).toString(), "PNG");
    assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)],
                     await page.evaluate("[canvas.width, canvas.height]"));
    assert.equal(await page.evaluate("Module._mirvane_modified()"), 0, "a saved canvas still counts as changed");

    await save("drawing.jpg", 1);
    assert.deepEqual([...(await downloaded(join(downloads, "drawing.jpg"))).subarray(0, 2)], [0xff, 0xd8]);

    await save("drawing", 2);
    const bmpFile = join(downloads, "drawing.bmp");
    const bmpBytes = await downloaded(bmpFile);
    assert.equal(bmpBytes.subarray(0, 2).toString(), "BM");
    assert.deepEqual([bmpBytes.readInt32LE(18), bmpBytes.readInt32LE(22)], [bytes.readUInt32BE(16), bytes.readUInt32BE(20)]);

    await menu(page, "mnuEDIT", "mnuEDITCLR");
    await until(() => isOpen(page, "msgbox"), "the question");
    await page.click("#msgbox button[value=yes]");
    await openFile(page, png);
    await until(async () => (await shown(page)).hash === drawn.hash, "the saved PNG to come back");
    await menu(page, "mnuEDIT", "mnuEDITCLR");
    await until(() => isOpen(page, "msgbox"), "the question");
    await page.click("#msgbox button[value=yes]");
    await until(async () => (await shown(page)).hash !== drawn.hash, "the canvas to clear");
    await openFile(page, bmpFile);
    await until(async () => (await shown(page)).hash === drawn.hash, "the saved BMP to come back");
  });

  test("Copy puts the canvas on the clipboard as PNG, and Paste opens it", async () => {
    const page = await freshPage();
    await browser.send("Browser.grantPermissions", {
      origin: server.url.slice(0, -1), permissions: ["clipboardReadWrite", "clipboardSanitizedWrite"],
    });
    await page.send("Page.bringToFront");
    await stroke(page, [[80, 80], [180, 110], [140, 200]]);
    const drawn = await shown(page);
    await page.key("c", "KeyC", 67, 2);
    await until(() => page.evaluate(`navigator.clipboard.read().then((items) => items.some((i) => i.types.includes("image/png")))`),
                "a PNG on the clipboard");
    await menu(page, "mnuEDIT", "mnuEDITCLR");
    await until(() => isOpen(page, "msgbox"), "the question");
    await page.click("#msgbox button[value=yes]");
    await until(async () => (await shown(page)).hash !== drawn.hash, "the canvas to clear");
    await menu(page, "mnuEDIT", "mnuEDITPASTE");
    await until(async () => (await shown(page)).hash === drawn.hash, "the pasted canvas");
  });
});

describe("recordings", () => {
  test("a recording saved in the page ends natively on its canvas, and the desktop's opens in the page to its own", async () => {
    const page = await freshPage();
    const downloads = join(work, "recordings");
    await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    await stroke(page, [[100, 100], [200, 150], [120, 220]]);
    await page.key("ArrowUp", "ArrowUp", 38);
    await stroke(page, [[250, 80], [300, 160]], "pen");
    const drawn = await shown(page);
    const log = await page.evaluate("Mirvane.log()");

    await menu(page, "mnuFILE", "mnuFILERECORD");
    await until(() => isOpen(page, "savebox"), "the save dialog");
    assert.deepEqual(await page.evaluate("[...document.getElementById('saveType').options].map((o) => o.text)"),
                     ["Mirvaneの記録(*.mirvane)"]);
    await page.evaluate(`document.getElementById("saveName").value = "making"`);
    await page.click("#savebox button[value=save]");
    const saved = join(downloads, "making.mirvane");
    assert.equal((await downloaded(saved)).subarray(0, 8).toString(), "MirvRecd");
    assert.equal(replayRecording(saved), drawn.hash, "the page's recording ends elsewhere natively");

    const desktop = join(work, "desktop.mirvane");
    const native = replay(log, desktop);
    assert.equal(native.hash, drawn.hash);
    const other = await freshPage();
    assert.notEqual((await shown(other)).hash, native.hash);
    await openFile(other, desktop);
    await until(async () => (await shown(other)).hash === native.hash, "the desktop's recording in the page");

    // The recording became the page's history, its two strokes' ends marked.
    await menu(other, "mnuEDIT", "mnuEDITHISTORY");
    await until(() => isOpen(other, "historybox"), "the history window");
    assert.equal(await other.evaluate("document.getElementById('historyMarks').children.length"), 2);
    await other.key("Escape", "Escape", 27);
    await until(async () => !(await isOpen(other, "historybox")), "the history window to close");

    // Damaged ones are refused whole, the canvas left as it was.
    await menu(other, "mnuEDIT", "mnuEDITCLR");
    await until(() => isOpen(other, "msgbox"), "the question");
    await other.click("#msgbox button[value=yes]");
    await until(async () => (await shown(other)).hash !== native.hash, "the canvas to clear");
    const cleared = await shown(other);
    const good = readFileSync(desktop);
    const flipped = Buffer.from(good);
    flipped[good.length - 10] ^= 0x40;
    const damaged = {
      "a flipped bit in the stream": flipped,
      "bytes after the stream": Buffer.concat([good, Buffer.from([0, 0, 0, 0])]),
      "a stream cut short": good.subarray(0, good.length - 20),
      "a body of another size than the header says": (() => {
        const b = Buffer.from(good);
        b.writeUInt32LE(b.readUInt32LE(12) + 1, 12);
        return b;
      })(),
    };
    for (const [what, bytes] of Object.entries(damaged)) {
      const file = join(work, "damaged.mirvane");
      writeFileSync(file, bytes);
      await openFile(other, file);
      await expectCannotOpen(other, what);
      assert.equal((await shown(other)).hash, cleared.hash, what);
    }
  });
});

describe("history", () => {
  test("the history window shows earlier moments, stroke end by stroke end, and draws on from one", async () => {
    const page = await freshPage();
    const start = await shown(page);
    await stroke(page, [[100, 100], [200, 150]]);
    const first = await shown(page);
    await stroke(page, [[250, 250], [300, 200], [200, 300]]);
    const now = await shown(page);
    assert.notEqual(first.hash, now.hash);

    await menu(page, "mnuEDIT", "mnuEDITHISTORY");
    await until(() => isOpen(page, "historybox"), "the history window");
    const steps = await page.evaluate("Number(document.getElementById('historySlider').max)");
    assert.equal(await page.evaluate("document.getElementById('historySlider').value"), String(steps));
    const key = (name) => page.key(name, name, { Home: 36, End: 35, ArrowLeft: 37, ArrowRight: 39, Escape: 27 }[name]);
    const expectShown = async (hash, what) => until(async () => (await shown(page)).hash === hash, what);
    await key("Home");
    await expectShown(start.hash, "the start at Home");
    await key("ArrowRight");
    await expectShown(first.hash, "the first stroke's end");
    await key("ArrowRight");
    await expectShown(now.hash, "the second stroke's end, now");
    await key("ArrowLeft");
    await expectShown(first.hash, "back to the first stroke's end");
    await key("End");
    await expectShown(now.hash, "now at End");

    // ここから描く at the first stroke's end makes it the canvas, one more moment.
    await key("ArrowLeft");
    await expectShown(first.hash, "the first stroke's end again");
    await page.click("#historyDrawHere");
    await until(async () => Number(await page.evaluate("document.getElementById('historySlider').max")) > steps,
                "the drawing from there to be a moment of its own");
    assert.equal((await shown(page)).hash, first.hash);
    await key("Home");
    await expectShown(start.hash, "the start again");
    await key("Escape");
    await until(async () => !(await isOpen(page, "historybox")), "Esc to close the history window");
    await expectShown(first.hash, "the live canvas after closing");
    assert.deepEqual(page.errors, []);
  });
});

test("once loaded, the page starts and draws without a network", async () => {
  const offline = await serve(site);
  const page = await freshPage(offline.url);
  await until(() => page.evaluate("navigator.serviceWorker.ready.then(() => true)"), "the service worker");
  await until(() => page.evaluate("caches.keys().then((k) => k.length > 0)"), "the kept files");
  await offline.close();
  await page.reload();
  assert.equal(await page.evaluate("document.body.dataset.ready"), "");
  await page.evaluate("Mirvane.startLog()");
  const start = await shown(page);
  await stroke(page, [[100, 100], [170, 140]]);
  assert.notEqual((await shown(page)).hash, start.hash);
  assert.deepEqual(page.errors, []);
});
