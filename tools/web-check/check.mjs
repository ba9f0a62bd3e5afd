// Plays a pad script in the browser build of the game, in Debian's Chromium, headless with software
// WebGL, and writes what the simulator's --dump and --screenshot would:
//
//   node check.mjs --url URL --pads FILE --frames N --dump STATE.json --screenshot SHOT.png
//                  [--before PAGE.png] [--browser PATH] [--unlimited yes] [--keyboard N]
//
// --keyboard N chooses N players on the keyboard in the page's menu; the script's key lines then go to the
// page as the browser's key events at their frames.
//
// --unlimited yes asks Chromium not to wait for the display's 60 frames a second (headless Chromium may
// keep to it anyway).
// The page is opened with ?fixed-dt&frames=N, so every frame steps 1/60 s as the simulator's do and the
// game stops after frame N. Four virtual pads stand in for the browser's Gamepad API: navigator.getGamepads()
// answers the script's pads as of the frame the game is reading (the page's glimmerhull_frame()), so
// they are pressed at the same frames as in the simulator however fast the browser runs. The Start
// button is pressed as a player would. It prints the frames per second of the frames after the set-up.
// Exit codes: 0 done, 1 the page or the game failed (one line says how), 2 bad use.
import { readFileSync, writeFileSync } from "node:fs";
import puppeteer from "puppeteer-core";

function usage(message) {
  console.error(`web-check: ${message}`);
  console.error("usage: node check.mjs --url URL --pads FILE --frames N --dump STATE.json --screenshot SHOT.png " +
                "[--before PAGE.png] [--browser PATH]");
  process.exit(2);
}

const options = { browser: "/usr/bin/chromium" };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = argv[i], value = argv[i + 1];
  if (!key.startsWith("--") || value === undefined) usage(`'${key}' needs a value`);
  const name = key.slice(2);
  if (!["url", "pads", "frames", "dump", "screenshot", "before", "browser", "unlimited", "keyboard"].includes(name)) usage(`unknown option '${key}'`);
  options[name] = value;
}
for (const needed of ["url", "pads", "frames", "dump", "screenshot"])
  if (!options[needed]) usage(`--${needed} is missing`);
const frames = Number(options.frames);
if (!Number.isInteger(frames) || frames < 1) usage(`--frames needs a whole number above 0, not '${options.frames}'`);
let script;
try {
  script = readFileSync(options.pads, "utf8");
} catch (e) {
  usage(`cannot read the pad script ${options.pads}: ${e.message}`);
}

// Runs in the page before any of its scripts. Reads the pad script (the simulator's format: one event
// per line, FRAME PAD TOKEN...) and answers navigator.getGamepads() with the standard mapping's layout.
function installVirtualPads(text) {
  const BUTTONS = { A: 0, B: 1, X: 2, Y: 3, LB: 4, RB: 5, BACK: 8, START: 9, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15 };
  const AXES = { LX: [0, 1], LY: [1, -1], RX: [2, 1], RY: [3, -1] };  // the script's y is up, the browser's down
  const events = [], keyEvents = [];
  text.split("\n").forEach((raw, n) => {
    const line = raw.replace(/#.*/, "").trim();
    if (!line) return;
    const parts = line.split(/\s+/);
    if (parts.length >= 2 && parts[1].startsWith("dt=")) return;  // a frame time: the page steps 1/60 s
    if (parts.length >= 3 && parts[1] === "key") {
      keyEvents.push({ frame: Number(parts[0]), pad: -1, tokens: parts.slice(2), line: n + 1 });
      return;
    }
    const frame = Number(parts[0]), pad = Number(parts[1]);
    if (!Number.isInteger(frame) || !Number.isInteger(pad) || pad < 0 || pad > 3 || parts.length < 3)
      throw new Error(`pad script line ${n + 1}: '${raw}' is not FRAME PAD TOKEN...`);
    events.push({ frame, pad, tokens: parts.slice(2), line: n + 1 });
  });
  events.sort((a, b) => a.frame - b.frame || a.line - b.line);
  keyEvents.sort((a, b) => a.frame - b.frame || a.line - b.line);
  let nextKey = 0;

  const pads = [0, 1, 2, 3].map(() => ({ connected: false, buttons: new Array(17).fill(0), axes: [0, 0, 0, 0] }));
  // The keys a key line may name (SDL's names), as the browser gives them: code, key and keyCode.
  const KEYS = { Left: ["ArrowLeft", "ArrowLeft", 37], Right: ["ArrowRight", "ArrowRight", 39], Up: ["ArrowUp", "ArrowUp", 38],
                 Down: ["ArrowDown", "ArrowDown", 40], Space: ["Space", " ", 32], Return: ["Enter", "Enter", 13],
                 Backspace: ["Backspace", "Backspace", 8], "/": ["Slash", "/", 191], ".": ["Period", ".", 190] };
  for (const c of "ABCDEFGHIJKLMNOPQRSTUVWXYZ") KEYS[c] = ["Key" + c, c.toLowerCase(), c.charCodeAt(0)];
  function apply(event) {
    if (event.pad < 0) {
      for (const token of event.tokens) {
        const m = /^([+-])(.+)$/.exec(token);
        if (!m || !(m[2] in KEYS)) throw new Error(`pad script line ${event.line}: the page knows no key '${token}'`);
        const [code, key, keyCode] = KEYS[m[2]];
        window.dispatchEvent(new KeyboardEvent(m[1] === "+" ? "keydown" : "keyup",
                                               { code, key, keyCode, which: keyCode, bubbles: true, cancelable: true }));
      }
      return;
    }
    const pad = pads[event.pad];
    for (const token of event.tokens) {
      let m;
      if (token === "connect") pad.connected = true;
      else if (token === "disconnect") pad.connected = false;
      else if ((m = /^([+-])([A-Z]+)$/.exec(token)) && m[2] in BUTTONS) pad.buttons[BUTTONS[m[2]]] = m[1] === "+" ? 1 : 0;
      else if ((m = /^(LT|RT)=(\d+)$/.exec(token))) pad.buttons[m[1] === "LT" ? 6 : 7] = Math.min(255, Number(m[2])) / 255;
      else if ((m = /^(LX|LY|RX|RY)=(-?\d+)$/.exec(token))) {
        const [axis, sign] = AXES[m[1]];
        const v = Number(m[2]);
        // A quarter step off zero, so that the browser's scaling back to 16 bits lands on the same number.
        pad.axes[axis] = Math.max(-1, Math.min(1, sign * (v + (v >= 0 ? 0.25 : -0.25)) / 32767));
      } else throw new Error(`pad script line ${event.line}: unknown token '${token}'`);
    }
  }
  // The main thread's time in each animation frame (the game's update and its GL calls; the rasterising
  // happens in the browser's GPU process).
  window.__frameWork = [];
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => requestFrame((time) => {
    // Keys of the frame this animation frame begins (one frame each with ?fixed-dt), into the browser's
    // key events before it, as the simulator queues them before the frame's update.
    const game = window.Module && window.Module.asm && window.Module._glimmerhull_frame;
    if (game) {
      const frame = game() + 1;
      while (nextKey < keyEvents.length && keyEvents[nextKey].frame <= frame) apply(keyEvents[nextKey++]);
    }
    const start = performance.now();
    try { callback(time); } finally { window.__frameWork.push(performance.now() - start); }
  });
  let next = 0, answeredFrame = -1, stamp = 0, answer = [null, null, null, null];
  window.__padFrameTimes = [];
  navigator.getGamepads = function () {
    // The page asks before the game's WebAssembly is there (its list of pads): that is the set-up's frame 0.
    const game = window.Module && window.Module.asm && window.Module._glimmerhull_frame;
    const frame = game ? game() : 0;
    if (frame !== answeredFrame) {
      if (frame > answeredFrame && frame > 0) window.__padFrameTimes.push([frame, performance.now()]);
      answeredFrame = frame;
      while (next < events.length && events[next].frame <= frame) apply(events[next++]);
      stamp += 1;
      answer = pads.map((p, index) => p.connected ? {
        id: `Glimmerhull virtual pad ${index + 1} (STANDARD GAMEPAD)`, index, connected: true, mapping: "standard",
        timestamp: stamp, axes: p.axes.slice(),
        buttons: p.buttons.map((value) => ({ pressed: value > 0, touched: value > 0, value })),
      } : null);
    }
    return answer;
  };
}

const launchArgs = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=1280,720"];
if (process.getuid && process.getuid() === 0) launchArgs.push("--no-sandbox");  // Chromium refuses root otherwise
if (options.unlimited === "yes") launchArgs.push("--disable-gpu-vsync", "--disable-frame-rate-limit");

let browser;
let failure = null;
try {
  browser = await puppeteer.launch({ executablePath: options.browser, args: launchArgs, defaultViewport: { width: 1280, height: 720 } });
  const page = await browser.newPage();
  page.on("pageerror", (e) => { failure = failure || `the page failed: ${e.message}`; });
  page.on("console", (m) => { if (m.type() === "error") console.error(`page: ${m.text()}`); });
  await page.evaluateOnNewDocument(installVirtualPads, script);
  const url = new URL(options.url);
  url.searchParams.set("fixed-dt", "");
  url.searchParams.set("frames", String(frames));
  await page.goto(url.href, { waitUntil: "load" });
  await page.waitForFunction(() => !document.getElementById("start").disabled || !document.getElementById("error").hidden,
                             { timeout: 120000 });
  const error = await page.$eval("#error", (e) => (e.hidden ? "" : e.textContent));
  if (error) throw new Error(`the page says: ${error}`);
  if (options.keyboard) await page.select("#keyboardPlayers", options.keyboard);
  if (options.before) await page.screenshot({ path: options.before });
  await page.click("#start");
  await page.waitForFunction((n) => window.Module._glimmerhull_frame() >= n || !document.getElementById("error").hidden,
                             { timeout: 600000, polling: 100 }, frames);
  const after = await page.$eval("#error", (e) => (e.hidden ? "" : e.textContent));
  if (after) throw new Error(`the page says: ${after}`);
  if (failure) throw new Error(failure);
  const state = await page.evaluate(() => window.Module.UTF8ToString(window.Module._glimmerhull_state()));
  if (!state) throw new Error("the game gave no state");
  writeFileSync(options.dump, state + "\n");
  await page.screenshot({ path: options.screenshot });
  // Frames per second from the frame after the set-up's first 60 to the last, as the pads saw them.
  const times = await page.evaluate(() => window.__padFrameTimes);
  const from = times.find(([f]) => f >= 61), to = times[times.length - 1];
  if (from && to && to[0] > from[0])
    console.log(`web-check: frames ${from[0]} to ${to[0]} at ${((to[0] - from[0]) * 1000 / (to[1] - from[1])).toFixed(1)} frames a second`);
  const work = (await page.evaluate(() => window.__frameWork)).slice(60).sort((a, b) => a - b);
  if (work.length)
    console.log(`web-check: main thread per animation frame: median ${work[work.length >> 1].toFixed(2)} ms, ` +
                `99th percentile ${work[Math.floor(work.length * 0.99)].toFixed(2)} ms`);
} catch (e) {
  failure = e.message;
} finally {
  if (browser) await browser.close();
}
if (failure) {
  console.error(`web-check: ${failure}`);
  process.exit(1);
}
