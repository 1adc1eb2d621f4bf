// Opens a page with an animated picture in headless Chromium and, once the
// animation has had its time and the page no longer changes, writes what the
// page shows as a PNG.  node browser_shot.mjs PAGE.html OUT.png DURATION_MS
import { writeFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { Browser, until } from "../web/browser.mjs";

const [page, out, durationMs] = process.argv.slice(2);
const browser = await Browser.launch();
try {
  const tab = await browser.newPage(pathToFileURL(page).href);
  await until(() => tab.evaluate("document.images[0].complete && document.images[0].naturalWidth > 0"),
              "the picture to load");
  const loaded = Date.now();
  let last = "";
  await until(async () => {
    const { data } = await tab.send("Page.captureScreenshot", { format: "png" });
    const ended = data === last && Date.now() - loaded > Number(durationMs);
    last = data;
    return ended;
  }, "the animation to end", 120);
  writeFileSync(out, Buffer.from(last, "base64"));
} finally {
  await browser.close();
}
