"""Debian's Chromium, headless, driven over the DevTools protocol on a pipe:
one browser for many pages, so a test starts it once instead of once per
page and per print. A page is loaded from a file; its DOM after loading (what
--dump-dom prints), its print to PDF (what --print-to-pdf writes, without
header and footer) and a screenshot come from the same load.

Nothing can be fetched: the proxy is a closed port, background networking is
off, and the profile is fresh for each browser. The print leaves out the
header and footer by the protocol's own setting (displayHeaderFooter);
the command-line flag for it, --no-pdf-header-footer, makes this Chromium's
renderer crash on loading a page when the protocol drives it.
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile


def find_chromium():
    """The browser on PATH, or None."""
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class HeadlessBrowser:
    def __init__(self, chromium):
        self.profile = tempfile.mkdtemp(prefix="veltrix-browser-")
        args = [chromium, "--headless", "--remote-debugging-pipe", "--disable-gpu",
                "--disable-dev-shm-usage", "--proxy-server=127.0.0.1:9", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync",
                f"--user-data-dir={self.profile}", "about:blank"]
        # Chromium will not start as root without it; users are not root.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        commands_read, self._commands = os.pipe()
        self._replies, replies_write = os.pipe()

        def descriptors():
            # The protocol runs on descriptors 3 (commands) and 4 (replies).
            a, b = os.dup(commands_read), os.dup(replies_write)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen(args, preexec_fn=descriptors, close_fds=False,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL if not os.environ.get("BROWSER_LOG") else None)
        os.close(commands_read)
        os.close(replies_write)
        self._buffer = b""
        self._events = []  # events that came while a reply was awaited
        self._next_id = 0
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self._session = self.call("Target.attachToTarget",
                                  {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=True)

    def _message(self):
        while b"\0" not in self._buffer:
            data = os.read(self._replies, 1 << 20)
            if not data:
                raise RuntimeError("the browser ended")
            self._buffer += data
        text, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None, session=False):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self._session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._message()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]
            if "method" in reply:
                self._events.append(reply["method"])

    def _wait_for(self, event):
        while event not in self._events:
            self._events.append(self._message().get("method"))
        self._events.clear()

    def load(self, path, width=1024, height=768):
        """Opens the file in a window of that size and waits for its load."""
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                  session=True)
        self._events.clear()
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(path)}, session=True)
        self._wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True}, session=True)
        return result["result"].get("value")

    def dom(self):
        return self.evaluate("document.documentElement.outerHTML")

    def print_to_pdf(self, path):
        data = self.call("Page.printToPDF", {"preferCSSPageSize": True, "printBackground": True,
                                             "displayHeaderFooter": False}, session=True)["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))

    def screenshot(self, path, full_page=True):
        params = {"format": "png", "captureBeyondViewport": full_page}
        if full_page:
            size = self.evaluate("[document.documentElement.scrollWidth,"
                                 " document.documentElement.scrollHeight]")
            params["clip"] = {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 1}
        data = self.call("Page.captureScreenshot", params, session=True)["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._commands)
        os.close(self._replies)
        shutil.rmtree(self.profile, ignore_errors=True)
