// Opens the page where it cannot run and checks that the page itself says why (a player does not
// read the console):
//
//   node page-errors.mjs FILE_URL MISSING_DATA_URL [SHOT_PREFIX]
//
// FILE_URL is the page's index.html as a file:// address; MISSING_DATA_URL serves a copy of the page
// without its glimmerhull.data. With SHOT_PREFIX each page is also saved as SHOT_PREFIX-NAME.png. Exit codes: 0 both pages say what is wrong, 1 one does not, 2 bad use.
import puppeteer from "puppeteer-core";

const [fileUrl, missingUrl, shotPrefix] = process.argv.slice(2);
if (!fileUrl || !missingUrl || process.argv.length > 5) {
  console.error("usage: node page-errors.mjs FILE_URL MISSING_DATA_URL [SHOT_PREFIX]");
  process.exit(2);
}
const cases = [
  { what: "the page opened from file://", name: "file", url: fileUrl, says: /opened from a file \(file:\/\/\).*scripts\/play-web/s },
  { what: "the page without its .data file", name: "missing-data", url: missingUrl, says: /glimmerhull-[0-9a-f]{12}\.data is missing beside this page \(the server answered 404\)/ },
];

const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--allow-file-access-from-files"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", args });
let failed = false;
try {
  for (const c of cases) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(c.url, { waitUntil: "load" });
    let shown = "";
    try {
      await page.waitForFunction(() => !document.getElementById("error").hidden, { timeout: 30000 });
      shown = await page.$eval("#error", (e) => e.textContent);
    } catch (e) {
      shown = "";
    }
    const start = await page.$eval("#start", (e) => e.disabled);
    if (shotPrefix) await page.screenshot({ path: `${shotPrefix}-${c.name}.png` });
    if (!c.says.test(shown) || !start) {
      console.error(`page-errors: ${c.what} shows '${shown}' with the Start button ${start ? "off" : "on"}; ` +
                    `expected text matching ${c.says} and the button off`);
      failed = true;
    } else {
      console.log(`page-errors: ${c.what} says: ${shown.replace(/\n/g, " ")}`);
    }
    await page.close();
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
