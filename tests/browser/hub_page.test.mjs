// The real client: a page served from another origin calls the running service with fetch() in
// Debian's headless Chromium, and checks what the browser let the page read. A second copy of the
// page is served from an origin that Chromium is told to treat as public, as the hub's is.
//
// MORVANE_BINARY names the service binary (MORVANE_RUNNER, when set, is put in front of it).
// MORVANE_ARTIFACTS_DIR is where the screenshot of the page after a scan is written.
// CHROMIUM overrides the browser, /usr/bin/chromium by default.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";
const artifactsDir = process.env.MORVANE_ARTIFACTS_DIR || tmpdir();

const NOVEL = "第一章 重生\n我重生了。她说：“离婚吧！”前夫看不起我，我只能净身出户。" +
  "三年后，我成了集团的继承人；奶奶却突然离世了。原来这一切都是他的阴谋！\n";
const GENERAL = "第一章\n将军回京那天，城门下站满了人。她隔着人群看他，想起多年前的约定。\n";

// The folder name has a space and a plus sign: a page that builds the query without
// encodeURIComponent would ask for another folder.
const LIBRARY = "我的 小说+收藏";
const FILES = {
  "重生之豪门千金.txt": NOVEL,
  "古代/将军夫人.txt": GENERAL,
  "空白.TXT": "",
};

async function waitUntilListening(port, child) {
  for (let attempt = 0; attempt < 400; attempt++) {
    if (child.exitCode !== null) throw new Error(`service ended early with ${child.exitCode}`);
    const connected = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1");
      socket.once("connect", () => { socket.destroy(); resolve(true); });
      socket.once("error", () => resolve(false));
    });
    if (connected) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`service did not listen on port ${port}`);
}

// On port 0, the port the system chose, which the banner's first line names: a port chosen
// beforehand and released could be taken by a test running beside this one before the service
// binds it.
async function startService(cwd) {
  const binary = process.env.MORVANE_BINARY;
  assert.ok(binary, "MORVANE_BINARY must name the service binary");
  const command = [...(process.env.MORVANE_RUNNER || "").split(" ").filter(Boolean), binary];
  const child = spawn(command[0], [...command.slice(1), "0"],
                      { cwd, stdio: ["ignore", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const banner = [];
  for await (const line of lines) {
    if (banner.push(line) === 3) break;
  }
  child.stdout.resume();
  const port = Number(/:(\d+)\s*$/.exec(banner[0] || "")?.[1]);
  assert.ok(port > 0, `the banner names no port: ${banner.join(" / ")}`);
  await waitUntilListening(port, child);
  return { child, port };
}

// Serves the test page, and nothing else, on its own port: the page's origin.
async function startPageServer() {
  const page = readFileSync(path.join(here, "hub-page.html"));
  const server = createServer((request, response) => {
    if (new URL(request.url, "http://page").pathname === "/") {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(page);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return server;
}

describe("a page on another origin", () => {
  let chromium, root, library, service, serviceOrigin, pageServer, publicPageServer, profile;
  let context, page;
  const preflights = [];

  before(async () => {
    if (!existsSync(chromiumPath)) {
      throw new Error(`${chromiumPath} is missing: run tests/browser/install-deps.sh`);
    }
    ({ chromium } = await import("playwright-core").catch(() => {
      throw new Error("playwright-core is missing: run tests/browser/install-deps.sh");
    }));
    root = mkdtempSync(path.join(tmpdir(), "browser-e2e-"));
    library = path.join(root, LIBRARY);
    for (const [relative, content] of Object.entries(FILES)) {
      const file = path.join(library, relative);
      mkdirSync(path.dirname(file), { recursive: true });
      writeFileSync(file, content);
    }
    let port;
    ({ child: service, port } = await startService(root));
    serviceOrigin = `http://127.0.0.1:${port}`;
    pageServer = await startPageServer();
    // The hub itself is on a public origin: Chromium treats this second page server as one.
    publicPageServer = await startPageServer();

    profile = mkdtempSync(path.join(tmpdir(), "browser-e2e-profile-"));
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             `--ip-address-space-overrides=127.0.0.1:${publicPageServer.address().port}=public`],
      viewport: { width: 1400, height: 600 },
    });
    page = context.pages()[0] || await context.newPage();
    // The browser's own record of the pre-flight requests it sent.
    const devtools = await context.newCDPSession(page);
    devtools.on("Network.requestWillBeSent", (event) => {
      if (event.request.method === "OPTIONS") preflights.push(new URL(event.request.url).pathname);
    });
    await devtools.send("Network.enable");

    const pageUrl = `http://127.0.0.1:${pageServer.address().port}/`;
    await page.goto(pageUrl + "?service=" + encodeURIComponent(serviceOrigin));
  });

  after(async () => {
    await context?.close();
    if (service && service.exitCode === null) {
      service.kill();
      await once(service, "exit");
    }
    pageServer?.close();
    publicPageServer?.close();
    for (const folder of [profile, root]) {
      if (folder) rmSync(folder, { recursive: true, force: true });
    }
  });

  const call = (target, init) =>
    page.evaluate(([target, init]) => callService(target, init), [target, init]);

  test("detects the service through the health endpoint", async () => {
    const origin = await page.evaluate(() => location.origin);
    assert.notEqual(origin, serviceOrigin);

    await page.click("#detect");
    await page.locator("#status.connected").waitFor();
    const status = await page.textContent("#status");
    assert.match(status, /^已连接：morvane-local-plugin \d{4}\.\d\d\.\d\d\.\d+（\w+\/\w+）$/);

    const health = await call("/api/health");
    assert.equal(health.status, 200);
    assert.equal(health.contentType, "application/json; charset=utf-8");
    assert.deepEqual(Object.keys(health.body),
                     ["arch", "cwd", "name", "ok", "os", "runtime", "version"]);
    assert.equal(health.body.name, "morvane-local-plugin");
    assert.equal(health.body.ok, true);
    assert.equal(health.body.runtime, "native");
    assert.equal(health.body.cwd, root);
  });

  test("scans a folder with Chinese names and shows the rows in a table", async () => {
    // The page's own scan, as its button runs it: fetch, then fill the table.
    await page.fill("#folder", library);
    const answer = await page.evaluate(() => scan(document.getElementById("folder").value));
    assert.equal(answer.status, 200, JSON.stringify(answer));
    assert.equal(answer.contentType, "application/json; charset=utf-8");

    // The same bytes the service sends to any client: the browser changed nothing.
    const direct = await (await fetch(
      `${serviceOrigin}/api/scan?path=${encodeURIComponent(library)}`)).json();
    assert.deepEqual(answer.body, direct);

    assert.equal(answer.body.folder, library);
    assert.equal(answer.body.count, 3);
    const paths = answer.body.items.map((novel) => novel.path).sort();
    assert.deepEqual(paths, Object.keys(FILES).map((file) => path.join(library, file)).sort());
    const novel = answer.body.items.find((item) => item.path.endsWith("重生之豪门千金.txt"));
    assert.equal(novel.title, "重生之豪门千金");
    assert.equal(novel.size, Buffer.byteLength(NOVEL));
    assert.match(novel.chain, /离婚吧/);

    // What a person sees: one table row per novel, the Chinese text as the service sent it.
    const rows = await page.$$eval("#novels tbody tr", (trs) =>
      trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.deepEqual(rows, answer.body.items.map((item) =>
      [item.title, item.genre, item.chain, String(item.size), item.path]));
    assert.equal(await page.textContent("#message"), `${library}：共 3 本`);

    await page.screenshot({ path: path.join(artifactsDir, "hub-page-after-scan.png"),
                            fullPage: true });
  });

  test("reads the Chinese error text of a failed scan", async () => {
    const missing = path.join(root, "不存在的文件夹");
    const cases = [
      ["", "请输入本地小说文件夹路径。"],
      [missing, "本地文件夹不存在：" + missing],
    ];
    for (const [folder, message] of cases) {
      const answer = await call("/api/scan?path=" + encodeURIComponent(folder));
      assert.equal(answer.status, 400, folder);
      assert.deepEqual(answer.body, { error: message });
    }
    await page.fill("#folder", missing);
    await page.click("#scan");
    await page.locator("#message.failed").waitFor();
    assert.equal(await page.textContent("#message"), "本地文件夹不存在：" + missing);
  });

  test("pre-flight: Content-Type is allowed, any other custom header is blocked", async () => {
    preflights.length = 0;
    const json = await call("/api/health", { headers: { "Content-Type": "application/json" } });
    assert.equal(json.status, 200);
    assert.equal(json.body.ok, true);

    // The service allows only Content-Type, so the browser refuses the request after its
    // pre-flight and the page sees a network error, not an answer.
    const probe = await call("/api/health", { headers: { "X-Probe": "1" } });
    assert.equal(probe.error, "TypeError", JSON.stringify(probe));
    assert.equal(probe.status, undefined);

    assert.deepEqual(preflights, ["/api/health", "/api/health"]);
  });

  test("update with a version that is not newer answers that the plugin is current", async () => {
    const health = await call("/api/health");
    const version = health.body.version;
    const answer = await call("/api/update?version=" + encodeURIComponent(version));
    assert.equal(answer.status, 200, JSON.stringify(answer));
    assert.deepEqual(answer.body, {
      message: "当前插件已经是最新版本。", ok: true, updated: false, version,
    });
    assert.equal(service.exitCode, null);
  });

  test("a page on a public origin, as the hub is, needs the user's local network permission",
       async () => {
    const publicOrigin = `http://127.0.0.1:${publicPageServer.address().port}`;
    const hub = await context.newPage();
    try {
      await hub.goto(`${publicOrigin}/?service=${encodeURIComponent(serviceOrigin)}`);
      const health = () => hub.evaluate(() => callService("/api/health"));

      const denied = await health();
      assert.equal(denied.error, "TypeError", JSON.stringify(denied));

      await context.grantPermissions(["local-network-access"], { origin: publicOrigin });
      const allowed = await health();
      assert.equal(allowed.status, 200, JSON.stringify(allowed));
      assert.equal(allowed.body.name, "morvane-local-plugin");
    } finally {
      await hub.close();
    }
  });
});
