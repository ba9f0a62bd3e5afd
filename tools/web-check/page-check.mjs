// Checks the page as a visitor meets it, in Debian's headless Chromium:
//
//   node page-check.mjs --url URL --check rate [--fps 30]   sixty frame updates a second of real time
//                                                           with the frame rate uncapped, or at 30 frames
//   node page-check.mjs --url URL --check pad-start         START on a pad starts the game
//   node page-check.mjs --url URL --check no-webgl          without WebGL the page says why and what to try
//   node page-check.mjs --url URL --check touch             on a phone-sized touch screen, touches on the
//                                                           on-screen pad's LEFT, LB and A put the part
//                                                           beside the heart into group A
//   node page-check.mjs --url URL --check bytes [--most N]  the bytes a first visit transfers until the
//                                                           game is ready to start: at most N (1,200,000)
//   node page-check.mjs --url URL --check no-storage        without IndexedDB the game plays and the page
//                                                           says that nothing is kept
//   node page-check.mjs --url URL --check get-only          a server that refuses HEAD: the game plays
//   node page-check.mjs --url URL --check hidden            a hidden page's game stops, and goes on shown
//   node page-check.mjs --url URL --check menu              the menu's choices reach the game's
//                                                           settings.txt and are there again at the next
//                                                           visit
//   [--screenshot SHOT.png]
//
// Updates per second are the game's frames begun (glimmerhull_frame) over five seconds of the page's
// clock, after two seconds to settle; they must be within 1% of 60. The pad is a stand-in for
// navigator.getGamepads(), a standard-layout pad whose START goes down a second after the page is ready.
// Exit codes: 0 as it should be, 1 not (one line says how), 2 bad use.
import puppeteer from "puppeteer-core";

function usage(message) {
  console.error(`page-check: ${message}`);
  console.error("usage: node page-check.mjs --url URL --check rate|pad-start|no-webgl [--fps N] [--screenshot SHOT.png]");
  process.exit(2);
}
const options = {};
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = argv[i], value = argv[i + 1];
  if (!key.startsWith("--") || value === undefined) usage(`'${key}' needs a value`);
  const name = key.slice(2);
  if (!["url", "check", "fps", "screenshot", "most"].includes(name)) usage(`unknown option '${key}'`);
  options[name] = value;
}
if (!options.url) usage("--url is missing");
const checks = ["rate", "pad-start", "no-webgl", "touch", "bytes", "no-storage", "get-only", "hidden", "menu"];
if (!checks.includes(options.check)) usage(`--check needs one of ${checks.join(", ")}, not '${options.check}'`);
const most = options.most === undefined ? 1200000 : Number(options.most);
if (!Number.isInteger(most) || most < 1) usage(`--most needs a number of bytes, not '${options.most}'`);
const fps = options.fps === undefined ? 0 : Number(options.fps);
if (!Number.isFinite(fps) || fps < 0) usage(`--fps needs a number of frames a second, not '${options.fps}'`);

// In the page before its scripts: animation frames at most `fps` a second (0: as the browser gives them),
// counted in window.__animationFrames.
function capFrames(fps) {
  const requestFrame = window.requestAnimationFrame.bind(window);
  let next = 0;
  window.__animationFrames = 0;
  window.requestAnimationFrame = (callback) => {
    const wait = (time) => {
      if (fps && time + 0.5 < next) { requestFrame(wait); return; }
      if (fps) next = time - next > 1000 / fps ? time + 1000 / fps : next + 1000 / fps;
      window.__animationFrames += 1;
      callback(time);
    };
    return requestFrame(wait);
  };
}

// In the page before its scripts: one connected pad of the standard layout; START goes down a second
// after the Start button is enabled.
function onePad() {
  let pressAt = Infinity;
  const pad = (pressed) => ({
    id: "Glimmerhull check pad (STANDARD GAMEPAD)", index: 0, connected: true, mapping: "standard",
    timestamp: performance.now(), axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, (_, b) => ({ pressed: pressed && b === 9, touched: false, value: pressed && b === 9 ? 1 : 0 })),
  });
  navigator.getGamepads = () => {
    const button = document.getElementById("start");
    if (pressAt === Infinity && button && !button.disabled) pressAt = performance.now() + 1000;
    return [pad(performance.now() >= pressAt), null, null, null];
  };
}

const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=1280,720"];
// Uncapped: as fast as the machine draws, not the display's 60 frames a second.
if (!fps) args.push("--disable-gpu-vsync", "--disable-frame-rate-limit");
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
if (options.check === "no-webgl") args.push("--disable-webgl", "--disable-3d-apis");

let browser, failure = null;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
try {
  browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", dumpio: !!process.env.GH_DUMPIO, args, defaultViewport: { width: 1280, height: 720 } });
  const page = await browser.newPage();
  // A phone on its side, 844 x 390 CSS pixels, touch only.
  if (options.check === "touch") await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  page.on("pageerror", (e) => { failure = failure || `the page failed: ${e.message}`; });
  page.on("error", (e) => { failure = failure || `the page crashed: ${e.message}`; });
  page.on("console", (m) => { if (m.type() === "error") console.error(`page: ${m.text()}`); });
  await page.evaluateOnNewDocument(capFrames, fps);
  if (options.check === "no-storage")
    await page.evaluateOnNewDocument(() => Object.defineProperty(window, "indexedDB", { get: () => undefined }));
  if (options.check === "get-only") {
    await page.setRequestInterception(true);
    page.on("request", (r) => (r.method() === "HEAD" ? r.respond({ status: 405, body: "" }) : r.continue()));
  }
  // Every byte the network brings in (headers and bodies, compressed as sent), file by file.
  const transferred = new Map();
  if (options.check === "bytes") {
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    const urls = new Map();
    cdp.on("Network.requestWillBeSent", (e) => urls.set(e.requestId, e.request.url));
    cdp.on("Network.loadingFinished", (e) => transferred.set(e.requestId, [urls.get(e.requestId), e.encodedDataLength]));
  }
  if (options.check === "pad-start") await page.evaluateOnNewDocument(onePad);
  await page.goto(options.url, { waitUntil: "load" });
  await page.waitForFunction(() => !document.getElementById("start").disabled || !document.getElementById("error").hidden,
                             { timeout: 120000 });
  const error = await page.$eval("#error", (e) => (e.hidden ? "" : e.textContent));
  if (options.check === "bytes") {
    if (error) throw new Error(`the page says: ${error}`);
    await sleep(500);  // the last loadingFinished events
    let total = 0;
    for (const [url, bytes] of transferred.values()) {
      total += bytes;
      console.log(`page-check:   ${bytes} bytes ${url.replace(/^https?:\/\/[^/]*/, "")}`);
    }
    console.log(`page-check: a first visit transfers ${total} bytes (${(total / 1e6).toFixed(2)} MB)`);
    if (total > most) throw new Error(`a first visit transfers ${total} bytes, more than ${most}`);
  } else if (options.check === "no-webgl") {
    if (!/cannot draw the game/.test(error) || !/Try /.test(error))
      throw new Error(`without WebGL the page says '${error || (await page.$eval("#status", (e) => e.textContent))}', ` +
                      "not that the browser cannot draw the game and what to try");
    console.log(`page-check: without WebGL the page says: ${error.replace(/\s+/g, " ")}`);
  } else {
    if (error) throw new Error(`the page says: ${error}`);
    if (options.check === "menu") {
      await page.select("#keyboardPlayers", "2");
      await page.select("#computerPlayers", "2");
      await page.select("#computerLevel", "hard");
      await page.click("input[name=mode][value=match]");
      await page.$eval("#matchPoints", (e) => { e.value = "7"; });
      await page.click("#colourBlindTints");
      await page.$eval("#volume", (e) => { e.value = "40"; });
    }
    if (["rate", "no-storage", "get-only", "hidden", "menu"].includes(options.check)) await page.click("#start");
    if (options.check === "touch") {
      if (!(await page.$eval("#touch", (e) => e.checked))) throw new Error("on a touch screen the menu does not offer the on-screen pad");
      await page.tap("#start");
    }
    await page.waitForFunction(() => window.Module._glimmerhull_frame() > 10 || !document.getElementById("error").hidden,
                               { timeout: 30000, polling: 100 });
    const after = await page.$eval("#error", (e) => (e.hidden ? "" : e.textContent));
    if (after) throw new Error(`the page says: ${after}`);
    if (options.check === "touch") {
      if (await page.$eval("#touchpad", (e) => e.hidden)) throw new Error("the on-screen pad is not shown");
      // The ship is built by frame 300; then a touch on each button, held a few frames.
      await page.waitForFunction(() => window.Module._glimmerhull_frame() > 320, { timeout: 30000, polling: 100 });
      for (const input of [12, 4, 0]) {
        const box = await (await page.$(`#touchpad button[data-input="${input}"]`)).boundingBox();
        await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
        await sleep(150);
        await page.touchscreen.touchEnd();
        await sleep(150);
      }
      const state = JSON.parse(await page.evaluate(() => window.Module.UTF8ToString(window.Module._glimmerhull_state())));
      const groups = state.players.length ? state.players[0].groups : [];
      if (process.env.GH_DEBUG) console.log(JSON.stringify(state.players[0]).slice(0, 300));
      if (state.players.length !== 1 || groups[0].length !== 1)
        throw new Error(`after touches on LEFT, LB and A the players' groups are ${JSON.stringify(state.players.map((p) => p.groups))}, ` +
                        "not one player with the part beside its heart in group A");
      console.log(`page-check: touches on the on-screen LEFT, LB and A put part ${groups[0][0]} into group A`);
    } else if (options.check === "no-storage") {
      const kept = await page.$eval("#kept", (e) => e.textContent);
      if (!/not kept/.test(kept)) throw new Error(`without IndexedDB the page says '${kept}', not that nothing is kept`);
      console.log(`page-check: without IndexedDB the game plays and the page says: ${kept.replace(/\s+/g, " ")}`);
    } else if (options.check === "hidden") {
      // The page as the browser hides and shows it (a tab in the background, then back).
      const show = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
      const frame = () => page.evaluate(() => window.Module._glimmerhull_frame());
      await show(true);
      const hiddenAt = await frame();
      await sleep(1000);
      const stillHidden = await frame();
      await show(false);
      await sleep(1000);
      const shown = await frame();
      if (stillHidden !== hiddenAt) throw new Error(`hidden, the game went from frame ${hiddenAt} to ${stillHidden} in a second`);
      if (shown < stillHidden + 50) throw new Error(`shown again, the game went only from frame ${stillHidden} to ${shown} in a second`);
      console.log(`page-check: hidden, the game stayed at frame ${hiddenAt} for a second; shown, it went on to ${shown}`);
    } else if (options.check === "menu") {
      const expected = ["keyboardPlayers=2", "computerPlayers=2", "computerLevel=hard", "mode=match", "matchPoints=7",
                        "colourBlindTints=true", "volume=40"];
      const file = await page.evaluate(() => window.FS.readFile("/libsdl/glimmerhull/settings.txt", { encoding: "utf8" }));
      const missing = expected.filter((line) => !file.split("\n").includes(line));
      if (missing.length) throw new Error(`settings.txt lacks ${missing.join(", ")}: it holds ${JSON.stringify(file)}`);
      const state = JSON.parse(await page.evaluate(() => window.Module.UTF8ToString(window.Module._glimmerhull_state())));
      // Two keyboard players and two computer players: four ships.
      if (state.players.length !== 4)
        throw new Error(`two keyboard and two computer players chosen, ${state.players.length} players in the game`);
      // The next visit: the menu shows the choices kept in the browser's storage.
      await sleep(3500);  // the page writes its storage every three seconds
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => !document.getElementById("start").disabled, { timeout: 120000 });
      const shown = await page.evaluate(() => [document.getElementById("keyboardPlayers").value,
        document.getElementById("computerPlayers").value, document.getElementById("computerLevel").value,
        document.querySelector("input[name=mode]:checked").value, document.getElementById("matchPoints").value,
        String(document.getElementById("colourBlindTints").checked), document.getElementById("volume").value]);
      const again = ["2", "2", "hard", "match", "7", "true", "40"];
      if (JSON.stringify(shown) !== JSON.stringify(again))
        throw new Error(`at the next visit the menu shows ${JSON.stringify(shown)}, not ${JSON.stringify(again)}`);
      console.log(`page-check: the menu's choices went into settings.txt (${expected.join(" ")}), the game has ` +
                  "two keyboard players and two computer players, and the next visit's menu shows them");
    } else if (options.check === "get-only") {
      console.log("page-check: a server that refuses HEAD: the game plays");
    } else if (options.check === "pad-start") {
      const panel = await page.$eval("#panel", (e) => e.hidden);
      if (!panel) throw new Error("the game runs but the page's panel is still shown");
      console.log("page-check: START on a pad started the game");
    } else {
      await sleep(2000);
      const sample = () => page.evaluate(() => [window.Module._glimmerhull_frame(), window.__animationFrames, performance.now()]);
      const [f0, a0, t0] = await sample();
      await sleep(5000);
      const [f1, a1, t1] = await sample();
      const rate = ((f1 - f0) * 1000) / (t1 - t0), display = ((a1 - a0) * 1000) / (t1 - t0);
      console.log(`page-check: ${rate.toFixed(2)} updates a second of real time at ${display.toFixed(1)} animation frames a second`);
      if (Math.abs(rate - 60) > 0.6) throw new Error(`${rate.toFixed(2)} updates a second, not 60 within 1%`);
    }
  }
  if (options.screenshot) await page.screenshot({ path: options.screenshot });
  if (failure) throw new Error(failure);
} catch (e) {
  failure = e.message;
} finally {
  if (browser) await browser.close();
}
if (failure) {
  console.error(`page-check: ${failure}`);
  process.exit(1);
}
