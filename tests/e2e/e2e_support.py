"""What the end-to-end test modules share: the update server and its packages, the names and
the log lines of an update on each platform, and the Windows service under Wine. Test modules
import from here, never from one another."""

import http.client
import http.server
import io
import os
import signal
import shutil
import ssl
import subprocess
import tempfile
import threading
import time
import urllib.parse
import zipfile

from service_process import ServiceProcess, binary_command, free_port

# The version the service reports unless it was built with another.
VERSION = "2026.06.14.8"
# The version the test packages are signed as: newer than VERSION.
SIGNED_VERSION = "2026.06.15"

#----------------------------------------------------------------------------------------------
# Updates

PROXY_VARIABLES = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                   "ALL_PROXY", "no_proxy", "NO_PROXY")


def platform_names(os_name):
    """The package file, the package folder and the hand-over message of the binary's platform."""
    label = "Windows" if os_name == "windows" else "Linux"
    return ("morvane-local-plugin-%s.zip" % os_name, "MorvaneLocalPlugin-" + label,
            "%s 插件正在后台更新并重启。" % label)


def package(entries):
    """A ZIP archive made on Unix; entries are (name, bytes, mode) in archive order."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 6, 14, 8, 0, 0))
            info.create_system = 3
            info.external_attr = mode << 16
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    return buffer.getvalue()


def test_secret_key():
    """The secret key of the test key pair that the build under test trusts (scripts/test-key.sh,
    handed over by tests/e2e/CMakeLists.txt)."""
    key = os.environ.get("MORVANE_TEST_SECRET_KEY")
    if not key or not os.path.isfile(key):
        raise AssertionError("MORVANE_TEST_SECRET_KEY names no minisign secret key: build the tests "
                             "with the arguments of scripts/test-key.sh, as scripts/test.sh does")
    return key


def sign(data, file_name, version=SIGNED_VERSION, secret_key=None, legacy=False, comment=None):
    """The minisign signature file of data, made with the test key (or secret_key); its trusted
    comment names file_name and version, unless comment is given."""
    if comment is None:
        comment = "file:%s\tversion:%s" % (file_name, version)
    with tempfile.TemporaryDirectory(prefix="e2e-sign-") as folder:
        signed = os.path.join(folder, "package")
        with open(signed, "wb") as out:
            out.write(data)
        subprocess.run(["minisign", "-S", "-s", secret_key or test_secret_key(), "-m", signed,
                        "-t", comment] + (["-l"] if legacy else []),
                       check=True, capture_output=True, stdin=subprocess.DEVNULL)
        with open(signed + ".minisig", "rb") as signature:
            return signature.read()


class UpdateServer:
    """Serves the routes {path: (status, headers, body)} on 127.0.0.1 and records each path asked
    for and counts the connections made to it; with a certificate it speaks https.

    Every route has its signature beside it, at <path>.minisig: the body signed with the test key
    as the file named by the path's last part, version SIGNED_VERSION. A route of its own at that
    path replaces it."""

    def __init__(self, routes, certificate=None):
        self.routes = routes
        self.requests = []
        self.signatures = {}   # (path, body) -> signature file
        self.signing = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                status, headers, body = server.route(urllib.parse.urlsplit(self.path).path)
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            def verify_request(self, request, client_address):
                server.connections += 1
                return True

        self.connections = 0  # connections accepted, whether a request came or not
        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        scheme = "http"
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
            scheme = "https"
        self.origin = "%s://127.0.0.1:%d" % (scheme, self.port)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def route(self, path):
        if path in self.routes:
            return self.routes[path]
        signed = path[:-len(".minisig")]
        if path.endswith(".minisig") and signed in self.routes:
            body = self.routes[signed][2]
            with self.signing:
                if (signed, body) not in self.signatures:
                    self.signatures[(signed, body)] = sign(body, signed.rsplit("/", 1)[-1])
                return (200, {}, self.signatures[(signed, body)])
        return (404, {}, b"no such route")

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class UpdatingService:
    """A service for updates that fail or are declined before the hand-over: a copy of the program
    in a folder of its own ("program": an update takes that folder's lock, which no other test's
    service shares), run in a working folder of its own ("work"), with a temporary folder of its
    own ("tmp", so that a test sees what an update leaves there), no proxy, and these trusted
    origins and settings."""

    def __init__(self, prefix, trusted_origins, env=None):
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.temporary = os.path.join(self.root, "tmp")
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.temporary)
        os.makedirs(self.work)
        os.makedirs(os.path.join(self.root, "program"))
        self.program = os.path.join(self.root, "program",
                                    os.path.basename(os.environ["MORVANE_BINARY"]))
        shutil.copy(os.environ["MORVANE_BINARY"], self.program)
        settings = {name: None for name in PROXY_VARIABLES}
        settings.update({"TMPDIR": self.temporary, "TEMP": self.temporary, "TMP": self.temporary,
                         "LOCAL_PLUGIN_TRUSTED_ORIGINS": trusted_origins})
        settings.update(env or {})
        self.service = ServiceProcess(env=settings, cwd=self.work, binary=self.program)
        self.service.start()
        os_name = self.service.get("/api/health").json()["os"]
        self.package_file, self.package_folder, _ = platform_names(os_name)

    def another_program(self, test):
        """A second copy of the program, in a folder of its own outside the root, for a test that
        starts a service of its own beside this one: two plugins from one folder refuse to
        update."""
        folder = tempfile.mkdtemp(prefix="update-e2e-another-")
        test.addCleanup(shutil.rmtree, folder, True)
        program = os.path.join(folder, os.path.basename(self.program))
        shutil.copy(self.program, program)
        return program

    def stop(self):
        self.service.stop()
        shutil.rmtree(self.root, ignore_errors=True)


UPDATE_LOG_LINE = r"\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} update: %s\n"
COPIED = r"new files copied \(try 1\)"
COPY_FAILED = "copying the new files failed 5 times, starting the plugin anyway"


def wait_for_file(path, timeout):
    """The file's text once it holds a whole line, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as recorded:
                text = recorded.read()
            if text.endswith("\n"):
                return text
        time.sleep(0.1)
    return None


#----------------------------------------------------------------------------------------------
# Windows, under Wine

def wine_prefix():
    return os.path.abspath(os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine"))


def windows_path(path):
    """The path of a Linux file as the service sees it under Wine: on drive C: inside the Wine
    prefix's drive_c, on drive Z: elsewhere."""
    path = os.path.abspath(path)
    drive_c = os.path.join(wine_prefix(), "drive_c")
    if path.startswith(drive_c + os.sep):
        return "C:" + path[len(drive_c):].replace("/", "\\")
    return "Z:" + path.replace("/", "\\")


def unix_processes_running(*words, environment=None):
    """Linux ids of the Wine processes whose Windows command line holds all these words (Wine
    shows a program's Windows command line as its Linux one), and whose environment holds the
    entry `environment` when given."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                text = cmdline.read().replace(b"\0", b" ").strip().decode("utf-8", "replace")
            if not all(word in text for word in words):
                continue
            if environment is not None:
                with open("/proc/%s/environ" % pid, "rb") as environ:
                    if environment.encode() not in environ.read().split(b"\0"):
                        continue
        except OSError:
            continue
        found.append(int(pid))
    return found


def kill_processes(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class WindowsService(ServiceProcess):
    """The .exe started by cmd with these Windows environment variables set (a value of "" makes
    the variable empty). The process object is cmd's, whose exit status is the service's.
    start_script: a batch file that cmd runs instead of the .exe, with the same arguments; a bare
    file name is run from the working folder, as a double click in Explorer does."""

    def __init__(self, windows_env=None, args=None, cwd=None, port=None, env=None,
                 start_script=None):
        super().__init__(args=args, env=env, cwd=cwd, port=port)
        self.windows_env = windows_env or {}
        self.start_script = start_script

    def start(self):
        runner, exe = binary_command()[:-1], binary_command()[-1]
        program = self.start_script or exe
        # A bare name as ".\\name": Wine's cmd reads "start-windows.bat" as its start command.
        program = windows_path(program) if os.path.dirname(program) else ".\\" + program
        # One word each: Wine quotes a word that holds a space and escapes quotes inside one
        # with a backslash, which cmd does not read. So values must be free of spaces.
        words = []
        for name, value in self.windows_env.items():
            assert " " not in value, value
            words += ["set", "%s=%s&" % (name, value)]
        self.launch(runner + ["cmd", "/c"] + words + [program] + list(self.args))
        self.wait_until_listening(timeout=60)

    def service_processes(self):
        """Linux ids of the service's own process (the .exe, not cmd): its port is in its command
        line or, when it is started without one, in its environment."""
        name = os.path.basename(binary_command()[-1])
        return (unix_processes_running(name, str(self.port)) +
                unix_processes_running(name, environment="LOCAL_PLUGIN_PORT=%d" % self.port))

    def stop(self):
        # Ending cmd would leave the service running: end the service's own process.
        if self.process and self.process.poll() is None:
            kill_processes(self.service_processes())
        super().stop()


#----------------------------------------------------------------------------------------------
# An installed plugin (Linux): the program copied into a folder of its own with a start script,
# the user's files beside it, started from another working folder, as a user runs it.

# A folder name with what a user's names hold: spaces, symbols that shells and cmd read, Chinese.
AWKWARD_NAME = "插件 & (x) 100%! ^"
REAL_START_SCRIPT = (b'#!/bin/sh\ncd "$(dirname "$0")" || exit 1\n'
                     b'exec ./morvane-local-plugin "$@"\n')
# The new version of the tests is this same program, told to answer as the signed version.
NEW_START_SCRIPT = (b'#!/bin/sh\ncd "$(dirname "$0")" || exit 1\n'
                    b'MORVANE_TEST_PLUGIN_VERSION=' + SIGNED_VERSION.encode() +
                    b' exec ./morvane-local-plugin "$@"\n')
# Names of the update's own in the program folder that a snapshot leaves out.
UPDATE_OWN_NAMES = ("update.log", "morvane-update.lock", "morvane-update-failed")


def processes_naming(text):
    """Linux ids of the processes whose command line holds text."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                if text.encode() in cmdline.read():
                    found.append(int(pid))
        except OSError:
            continue
    return found


class InstalledPlugin:
    """root/<AWKWARD_NAME>/ holds the plugin, root/work is its working folder, root/work/-tmp dir
    its temporary folder; serves updates from an UpdateServer of its own."""

    def __init__(self, test, env=None):
        self.test = test
        self.root = tempfile.mkdtemp(prefix="update-e2e-ok-")
        test.addCleanup(shutil.rmtree, self.root, True)
        test.addCleanup(self.end_everything)
        self.work = os.path.join(self.root, "work")
        self.temporary = os.path.join(self.work, "-tmp dir")
        self.plugin = os.path.join(self.root, AWKWARD_NAME)
        os.makedirs(self.temporary)
        self.port = free_port()
        self.server = UpdateServer({})
        test.addCleanup(self.server.stop)
        self.env = {name: None for name in PROXY_VARIABLES}
        # Absolute: the start script runs the plugin from its own folder.
        self.env.update({"TMPDIR": self.temporary, "LOCAL_PLUGIN_TRUSTED_ORIGINS": self.server.origin,
                         "MORVANE_TEST_START_SECONDS": "5"})
        self.env.update(env or {})
        self.service = None

    def install(self, start_script=REAL_START_SCRIPT, files=None):
        """The old version, the user's own files beside it; starts it with the port as its
        argument."""
        os.makedirs(os.path.join(self.plugin, "data"), exist_ok=True)
        self.program = os.path.join(self.plugin, "morvane-local-plugin")
        shutil.copy(os.environ["MORVANE_BINARY"], self.program)
        for name, data in (files or {"data/settings.txt": b"old", "notes.txt": b"the user's own",
                                     "start-linux.sh": start_script}).items():
            with open(os.path.join(self.plugin, name), "wb") as out:
                out.write(data)
        os.chmod(os.path.join(self.plugin, "start-linux.sh"), 0o755)
        # A read-only file of an earlier package is replaced like any other.
        os.chmod(os.path.join(self.plugin, "data", "settings.txt"), 0o444)
        self.service = ServiceProcess(env=self.env, cwd=self.work, port=self.port,
                                      binary=self.program)
        self.service.start()
        self.test.addCleanup(self.service.stop)
        self.package_file, self.folder, self.message = platform_names("linux")

    def serve(self, entries):
        """Serves a package of (name under the package folder, bytes, mode) entries."""
        self.server.routes["/app/downloads/" + self.package_file] = (200, {}, package(
            [(self.folder + "/", b"", 0o40755)] +
            [(self.folder + "/" + name, data, mode) for name, data, mode in entries]))

    def update(self, entries=None, status=200, version=None):
        """Serves the package (when given) and asks the service to update from it."""
        if entries is not None:
            self.serve(entries)
        query = {"base": self.server.origin + "/app/"}
        if version:
            query["version"] = version
        answer = self.service.get("/api/update?" + urllib.parse.urlencode(query))
        self.test.assertEqual(answer.status, status, answer.body)
        if status == 200:
            self.test.assertEqual(answer.json(), {"message": self.message, "ok": True,
                                                  "updated": True, "version": VERSION})
        return answer

    def snapshot(self, during_an_update=False):
        """Every file below the plugin folder with its bytes, but the update's own (and, when
        during_an_update, the folders and journal of an update still under way)."""
        files = {}
        for folder, _, names in os.walk(self.plugin):
            for name in names:
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, self.plugin)
                if relative in UPDATE_OWN_NAMES or (during_an_update and
                                                    relative.startswith("morvane-update-")):
                    continue
                with open(path, "rb") as content:
                    files[relative] = content.read()
        return files

    def log(self):
        path = os.path.join(self.plugin, "update.log")
        if not os.path.exists(path):
            return ""
        with open(path) as log:
            return log.read()

    def health(self, timeout=2):
        """The health answer on the port, or None."""
        try:
            answer = ServiceProcess(port=self.port).get("/api/health", timeout=timeout)
            return answer.json() if answer.status == 200 else None
        except (OSError, http.client.HTTPException, ValueError):
            return None

    def wait_for_version(self, version, timeout=60):
        """Seconds until the port answers health as version; fails after timeout."""
        started = time.monotonic()
        while time.monotonic() - started < timeout:
            health = self.health()
            if health and health["version"] == version:
                return time.monotonic() - started
            time.sleep(0.05)
        self.test.fail("no health answer as %s on port %d within %d s; log:\n%s" % (
            version, self.port, timeout, self.log()))

    def hand_overs(self):
        return processes_naming("--morvane-hand-over")

    def wait_for_hand_over(self, timeout=60):
        """Waits until no hand-over of this plugin runs."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not any(self.plugin.encode() in open("/proc/%d/cmdline" % pid, "rb").read()
                       for pid in self.hand_overs() if os.path.exists("/proc/%d" % pid)):
                return
            time.sleep(0.05)
        self.test.fail("the hand-over did not end; log:\n" + self.log())

    def end_everything(self):
        """Kills every process that runs from the plugin folder or names it: a power cut."""
        kill_processes(processes_naming(self.plugin))
        for pid in os.listdir("/proc"):
            try:
                if pid.isdigit() and os.readlink("/proc/%s/exe" % pid).startswith(self.plugin):
                    kill_processes([int(pid)])
            except OSError:
                pass

    def start_as_a_user_would(self):
        """Runs the folder's start script with the port, as the user does after a cut."""
        process = subprocess.Popen(["sh", os.path.join(self.plugin, "start-linux.sh"),
                                    str(self.port)], cwd=self.work, env=ServiceProcess(
                                        env=self.env).env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.test.addCleanup(kill_processes, [process.pid])
        return process

    def assert_nothing_of_the_update_left(self):
        self.test.assertEqual(os.listdir(self.temporary), [])
        for name in ("morvane-update-new", "morvane-update-old", "morvane-update-journal",
                     self.folder):
            self.test.assertFalse(os.path.exists(os.path.join(self.plugin, name)), name)
