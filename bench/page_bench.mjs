// The page against what it is measured by, as ratios: a tick's cost in Chromium
// against the native build, the time until the page shows its canvas against a
// blank page with one canvas, and the bytes the page transfers. Run from the top
// of the repository after building both (bench/README.md):
//   node bench/page_bench.mjs [NATIVE_BUILD] [WEB_BUILD] [transfer|paint|tick]...
// Naming some of the three measures runs only those.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { constants, gzipSync } from "node:zlib";

import { Browser, serve, until } from "../tests/web/browser.mjs";

const [nativeBuild = "build", webBuild = "build-web", ...only] = process.argv.slice(2);
const wanted = (measure) => only.length === 0 || only.includes(measure);
const kRounds = 5;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const perBrush = (lines) => lines.filter((l) => l.startsWith("brush")).map((l) => Number(/: ([\d.]+) us$/.exec(l)[1]));

// ---- A tick ----------------------------------------------------------------------

function nativeTicks() {
  const run = spawnSync(join(nativeBuild, "bench/tick_cost"), { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`tick_cost: ${run.stdout}${run.stderr}`);
  return perBrush(run.stdout.split("\n"));
}

async function pageTicks(browser, url) {
  const page = await browser.newPage();
  try {
    await page.send("Page.navigate", { url });
    const printed = await until(async () => {
      const lines = await page.evaluate("typeof printed === 'undefined' ? [] : printed").catch(() => []);
      return lines.includes("done") || lines.some((l) => / not /.test(l)) ? lines : null;
    }, "the tick's cost in the page", 600);
    if (!printed.includes("done")) throw new Error(`tick_cost in the page: ${printed.join("; ")}`);
    return perBrush(printed);
  } finally {
    await browser.send("Target.closeTarget", { targetId: page.targetId });
  }
}

// Alternated, so that both meet the same spells of a shared machine's load.
async function tickCost(browser) {
  const server = await serve(join(webBuild, "bench"));
  const native = [], page = [];
  try {
    for (let round = 0; round < kRounds; ++round) {
      native.push(nativeTicks());
      page.push(await pageTicks(browser, server.url + "tick_cost.html"));
    }
  } finally {
    await server.close();
  }
  console.log(`A tick at 100 steps, median of ${kRounds} rounds (each the fastest of 101 batches of 500 ticks):`);
  for (let brush = 0; brush < 4; ++brush) {
    const n = median(native.map((r) => r[brush])), p = median(page.map((r) => r[brush]));
    console.log(`  brush ${brush}: native ${n.toFixed(2)} us, Chromium ${p.toFixed(2)} us, ratio ${(p / n).toFixed(2)}`);
  }
}

// ---- First paint -------------------------------------------------------------------

// The canvas is on screen from the first animation frame that finds a pixel of
// it painted: its top-left corner, white in the start picture, grey in the
// blank page; an untouched canvas reads as black or transparent. Each load is in
// a fresh context: nothing cached, no service worker.
const kWatch = `window.shownAt = new Promise((resolve) => {
  const probe = new OffscreenCanvas(1, 1).getContext("2d", { willReadFrequently: true });
  const look = () => requestAnimationFrame((t) => {
    const canvas = document.getElementById("canvas");
    if (canvas && canvas.width > 0) {
      probe.clearRect(0, 0, 1, 1);
      probe.drawImage(canvas, 0, 0, 1, 1, 0, 0, 1, 1);
      const [r, g, b, a] = probe.getImageData(0, 0, 1, 1).data;
      if (a === 255 && r + g + b > 0) return resolve(t);
    }
    look();
  });
  look();
});
window.contentfulAt = new Promise((resolve) => new PerformanceObserver((list) => {
  const entry = list.getEntriesByName("first-contentful-paint")[0];
  if (entry) resolve(entry.startTime);
}).observe({ type: "paint", buffered: true }));
window.readyAt = new Promise((resolve) => {
  const look = () => requestAnimationFrame((t) => document.body && "ready" in document.body.dataset ? resolve(t) : look());
  look();
});`;
const kBlank = `<!DOCTYPE html>
<meta charset="utf-8">
<title>one canvas</title>
<body style="margin:0">
<canvas id="canvas" width="640" height="480"></canvas>
<script>
  const c = document.getElementById("canvas").getContext("2d");
  c.fillStyle = "#c0c0c0";
  c.fillRect(0, 0, 640, 480);
</script>
`;

// When the canvas was painted, the first contentful paint, and, for the page,
// when the program took over (body[data-ready]).
async function paintTimes(browser, url, program) {
  const { browserContextId } = await browser.send("Target.createBrowserContext");
  try {
    const page = await browser.newPage(undefined, browserContextId);
    await page.send("Page.addScriptToEvaluateOnNewDocument", { source: kWatch });
    await page.send("Page.navigate", { url });
    await until(() => page.evaluate("location.protocol === 'http:' && 'shownAt' in window").catch(() => false),
                "the page to load");
    return await page.evaluate(`(async () => ({
      shown: await shownAt,
      contentful: await contentfulAt,
      ready: ${program} ? await readyAt : NaN }))()`);
  } finally {
    await browser.send("Target.disposeBrowserContext", { browserContextId });
  }
}

async function firstPaint(browser) {
  const blankFolder = mkdtempSync(join(tmpdir(), "mirvane-blank-"));
  writeFileSync(join(blankFolder, "index.html"), kBlank);
  const site = await serve(join(webBuild, "web/site")), blank = await serve(blankFolder);
  const mirvane = [], plain = [];
  try {
    for (let round = 0; round < 2 * kRounds; ++round) {
      mirvane.push(await paintTimes(browser, site.url, true));
      plain.push(await paintTimes(browser, blank.url, false));
    }
  } finally {
    await site.close();
    await blank.close();
    rmSync(blankFolder, { recursive: true, force: true });
  }
  const m = median(mirvane.map((t) => t.shown)), b = median(plain.map((t) => t.shown));
  const fcp = median(mirvane.map((t) => t.contentful));
  console.log(`First paint, median of ${2 * kRounds} cold loads from a local server:`);
  console.log(`  canvas painted: page ${m.toFixed(1)} ms, blank page with one canvas ${b.toFixed(1)} ms, ratio ${(m / b).toFixed(2)}`);
  console.log(`  the page's first contentful paint: ${fcp.toFixed(1)} ms; ` +
              `the program takes input from ${median(mirvane.map((t) => t.ready)).toFixed(1)} ms`);
}

// ---- Transfer ----------------------------------------------------------------------

// The service worker keeps every file of the site at the first visit, so the
// whole folder is what a first visit transfers.
function transfer() {
  const site = join(webBuild, "web/site");
  const files = readdirSync(site, { recursive: true, withFileTypes: true }).filter((f) => f.isFile());
  let raw = 0, packed = 0;
  const rows = files.map((f) => {
    const bytes = readFileSync(join(f.path ?? f.parentPath, f.name));
    const gz = gzipSync(bytes, { level: constants.Z_BEST_COMPRESSION }).length;
    raw += bytes.length;
    packed += Math.min(gz, bytes.length);  // a server sends a picture as it is
    return [relative(site, join(f.path ?? f.parentPath, f.name)), bytes.length, gz];
  }).sort((a, b) => b[1] - a[1]);
  console.log(`Transfer of a first visit (every file of the site; gzip -9 where it is smaller):`);
  for (const [name, size, gz] of rows) console.log(`  ${name}: ${size} bytes, ${gz} gzipped`);
  console.log(`  whole: ${(raw / 1024).toFixed(1)} KiB, compressed ${(packed / 1024).toFixed(1)} KiB ` +
              `(${(packed / (150 * 1024)).toFixed(2)} of 150 KiB)`);
}

if (wanted("transfer")) transfer();
const browser = await Browser.launch();
try {
  if (wanted("paint")) await firstPaint(browser);
  if (wanted("tick")) await tickCost(browser);
} finally {
  await browser.close();
}
