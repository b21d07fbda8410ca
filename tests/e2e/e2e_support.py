"""What the end-to-end test modules share: the update server and its packages, the names and
the log lines of an update on each platform, and the Windows service under Wine. Test modules
import from here, never from one another."""

import http.server
import io
import os
import signal
import ssl
import subprocess
import tempfile
import threading
import time
import urllib.parse
import zipfile

from service_process import ServiceProcess, binary_command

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
        self.process = subprocess.Popen(
            runner + ["cmd", "/c"] + words + [program] + list(self.args), env=self.env,
            cwd=self.cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.banner = b"".join(self.process.stdout.readline() for _ in range(3))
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
