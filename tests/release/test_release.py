"""A release end to end: scripts/release.sh makes the update site, signed with the test key, a
local HTTP server serves it, and running plugins of the version before it update themselves from
it: the Linux build, and the Windows build under Wine. The same plugins refuse the release's
packages changed on their way (a second server serves them), each refusal leaving nothing behind.

MORVANE_OLD_LINUX names the older Linux program and MORVANE_OLD_WINDOWS the older .exe (the
development builds, of the code's default version, trusting the test key); MORVANE_WINE the Wine
loader that runs the .exe; MORVANE_TEST_SECRET_KEY the test key pair's secret key, with which the
release is signed. Without MORVANE_OLD_WINDOWS and MORVANE_WINE the Windows tests are skipped.
scripts/release-test.sh sets them up; the release itself is built into the repository's
build-release*/ and build-packages/ folders.

The plugins trust the local server through LOCAL_PLUGIN_UPDATE_BASE and
LOCAL_PLUGIN_TRUSTED_ORIGINS, as a user's environment would; the release's own default base is an
https origin that is never asked. The release allows one hub origin, so the restarted plugin shows
that the release's settings were built in.

The Windows program is signed with Authenticode by a throwaway code-signing certificate made here
with openssl, and time-stamped by a local RFC 3161 server (openssl ts); the Windows update then
runs the signed program under Wine. A second signing, through PKCS#11, uses a SoftHSM token as
the hardware key (skipped when SoftHSM is missing).
"""

import base64
import functools
import hashlib
import http.client
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import unittest.mock
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from e2e_support import PROXY_VARIABLES, WindowsService, sign, windows_path  # noqa: E402
from service_process import ServiceProcess, free_port  # noqa: E402

PREVIOUS = "2026.06.14.8"       # the code's default version: that of the older programs
RELEASE = "2026.06.14.9"
HUB = "https://hub.example.com"
RELEASE_BASE = "https://updates.example.com"
PACKAGES = {
    "linux": ("downloads/morvane-local-plugin-linux.zip", "MorvaneLocalPlugin-Linux",
              "morvane-local-plugin", "start-linux.sh"),
    "windows": ("downloads/morvane-local-plugin-windows.zip", "MorvaneLocalPlugin-Windows",
                "morvane-local-plugin.exe", "start-windows.bat"),
}
RELEASE_SCRIPT = os.path.join(ROOT, "scripts", "release.sh")
PACKAGE_SCRIPT = os.path.join(ROOT, "scripts", "package.sh")
KEY = os.environ.get("MORVANE_TEST_SECRET_KEY", "")
SOFTHSM = "/usr/lib/softhsm/libsofthsm2.so"
SIGNER = "Morvane Test Code Signing"
site = None
made = None              # release.sh's run that made the site
certificates = None      # the throwaway certificates: a CertificateFolder
time_stamps = None       # the local RFC 3161 server
site_server = None
changed = None           # the release's packages changed on their way: {platform: {case: error}}
changed_server = None
keys = None              # a folder with a second key pair, which the plugins do not trust


def without_proxies():
    return {name: value for name, value in os.environ.items() if name not in PROXY_VARIABLES}


def run_release(*arguments, key=True):
    return subprocess.run([RELEASE_SCRIPT] + (["--key", KEY] if key else []) + list(arguments),
                          capture_output=True, text=True, timeout=3600, env=without_proxies(),
                          stdin=subprocess.DEVNULL)


def openssl(*arguments):
    subprocess.run(["openssl"] + list(arguments), check=True, capture_output=True)


class CertificateFolder:
    """A throwaway certificate authority and what it issued: a code-signing certificate (chain.pem
    holds it and the authority's, as a publisher's chain file does; signer.key its key) and a
    time-stamping one (tsa.pem, tsa.key)."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="release-e2e-certificates-")
        self.root = self.path("root.pem")
        self.chain = self.path("chain.pem")
        self.key = self.path("signer.key")
        openssl("req", "-x509", "-newkey", "rsa:3072", "-nodes", "-keyout", self.path("root.key"),
                "-out", self.root, "-days", "2", "-subj", "/CN=Morvane Test Root",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        self.issue("signer", SIGNER, "codeSigning", self.key)
        self.issue("tsa", "Morvane Test Time Stamps", "critical,timeStamping", self.path("tsa.key"))
        with open(self.chain, "w") as chain:
            for name in ("signer.pem", "root.pem"):
                with open(self.path(name)) as certificate:
                    chain.write(certificate.read())

    def path(self, name):
        return os.path.join(self.folder, name)

    def issue(self, name, subject, usage, key):
        extensions = self.path(name + ".ext")
        with open(extensions, "w") as out:
            out.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=%s\n" % usage)
        openssl("req", "-newkey", "rsa:3072", "-nodes", "-keyout", key, "-out",
                self.path(name + ".csr"), "-subj", "/CN=" + subject)
        openssl("x509", "-req", "-in", self.path(name + ".csr"), "-CA", self.root, "-CAkey",
                self.path("root.key"), "-CAcreateserial", "-out", self.path(name + ".pem"),
                "-days", "2", "-extfile", extensions)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class TimeStampServer:
    """An RFC 3161 time-stamp server on 127.0.0.1: each query is answered by openssl ts with the
    time-stamping certificate of the folder."""

    def __init__(self, certificates):
        config = certificates.path("tsa.cnf")
        with open(certificates.path("tsa.serial"), "w") as serial:
            serial.write("01\n")
        with open(config, "w") as out:
            out.write("[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\n"
                      "serial = %s\ncrypto_device = builtin\nsigner_cert = %s\ncerts = %s\n"
                      "signer_key = %s\nsigner_digest = sha256\n"
                      "default_policy = 1.3.6.1.4.1.99999.1\ndigests = sha256, sha384, sha512\n"
                      "accuracy = secs:1\nordering = yes\ntsa_name = yes\n"
                      "ess_cert_id_chain = no\ness_cert_id_alg = sha256\n"
                      % (certificates.path("tsa.serial"), certificates.path("tsa.pem"),
                         certificates.root, certificates.path("tsa.key")))
        self.queries = 0
        server = self

        class Stamper(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers["Content-Length"]))
                with tempfile.TemporaryDirectory(prefix="release-e2e-tsa-") as folder:
                    with open(os.path.join(folder, "query"), "wb") as out:
                        out.write(query)
                    subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile",
                                    os.path.join(folder, "query"), "-out",
                                    os.path.join(folder, "reply")], check=True, capture_output=True)
                    with open(os.path.join(folder, "reply"), "rb") as reply_file:
                        reply = reply_file.read()
                server.queries += 1
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Stamper)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def authenticode_check(program, roots):
    """osslsigncode verify of the program against the roots: (exit status, its output)."""
    checked = subprocess.run(["osslsigncode", "verify", "-CAfile", roots, "-TSA-CAfile", roots,
                              "-in", program], capture_output=True, text=True)
    return checked.returncode, checked.stdout + checked.stderr


def key_id(public_key_file):
    """The key id minisign writes in the comment of a .pub file."""
    with open(public_key_file) as text:
        return text.readline().split()[-1]


def flipped_signature_byte(signature, k):
    """The signature file with one bit of byte k of its second line's bytes flipped."""
    lines = signature.split(b"\n")
    data = bytearray(base64.b64decode(lines[1]))
    data[k] ^= 0x01
    lines[1] = base64.b64encode(bytes(data))
    return b"\n".join(lines)


def flipped_last_byte(text):
    data = bytearray(text.encode())
    data[-1] ^= 0x01
    return bytes(data)


def make_changed_packages(folder):
    """Under folder/<platform>/<case>/downloads/, the release's package and signature as a server
    or the path to it could change them; returns {platform: {case: the plugin's refusal}}."""
    other_key = os.path.join(keys, "other.key")
    refusals = {}
    for platform, (name, *_) in PACKAGES.items():
        file_name = os.path.basename(name)
        other_name = [other for other, *_ in PACKAGES.values() if other != name][0]
        with open(os.path.join(site, name), "rb") as package:
            data = package.read()
        with open(os.path.join(site, name + ".minisig"), "rb") as signature_file:
            signature = signature_file.read()
        with open(os.path.join(site, other_name), "rb") as package:
            other_data = package.read()
        with open(os.path.join(site, other_name + ".minisig"), "rb") as signature_file:
            other_signature = signature_file.read()
        middle = bytearray(data)
        middle[len(data) // 2] ^= 0x01
        cases = {
            "unsigned": (data, None, "下载更新包签名失败：HTTP 404"),
            "package-byte": (bytes(middle), signature, "更新包与签名不符：文件已损坏或被改动"),
            "signature-byte": (data, flipped_signature_byte(signature, 40),
                               "更新包签名无效：签名与可信注释不符"),
            "comment-byte": (data, signature.replace(b"version:" + RELEASE.encode(),
                                                     b"version:" + flipped_last_byte(RELEASE)),
                             "更新包签名无效：签名与可信注释不符"),
            "other-key": (data, sign(data, file_name, RELEASE, secret_key=other_key),
                          "更新包签名所用的密钥不受信任：" +
                          key_id(os.path.join(keys, "other.pub"))),
            "older": (data, sign(data, file_name, "2026.06.14.7", secret_key=KEY),
                      "更新包签名的版本 2026.06.14.7 不比当前版本 %s 新" % PREVIOUS),
            "other-system": (other_data, other_signature, "更新包签名属于另一个文件：%s，应为 %s"
                             % (os.path.basename(other_name), file_name)),
            "huge-signature": (data, signature + b"\n" * (2 << 20), "更新包签名过大：超过 4 KiB"),
        }
        refusals[platform] = {}
        for case, (package_data, signature_data, refusal) in cases.items():
            downloads = os.path.join(folder, platform, case, "downloads")
            os.makedirs(downloads)
            with open(os.path.join(downloads, file_name), "wb") as out:
                out.write(package_data)
            if signature_data is not None:
                with open(os.path.join(downloads, file_name + ".minisig"), "wb") as out:
                    out.write(signature_data)
            refusals[platform][case] = refusal
    return refusals


class SiteServer:
    """Serves the site folder on 127.0.0.1 as plain files, as an update server would."""

    def __init__(self, folder):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def setUpModule():
    global site, site_server, keys, changed, changed_server, made, certificates, time_stamps
    if not os.path.isfile(KEY):
        raise AssertionError("MORVANE_TEST_SECRET_KEY names no secret key: run scripts/release-test.sh")
    certificates = CertificateFolder()
    time_stamps = TimeStampServer(certificates)
    site = tempfile.mkdtemp(prefix="release-e2e-site-")
    made = run_release("--site", site, "--windows-cert", certificates.chain, "--windows-key",
                       certificates.key, "--windows-timestamp", time_stamps.url,
                       RELEASE, RELEASE_BASE, HUB)
    if made.returncode != 0:
        shutil.rmtree(site, ignore_errors=True)
        raise AssertionError("release.sh failed:\n" + made.stderr[-6000:])
    site_server = SiteServer(site)
    keys = tempfile.mkdtemp(prefix="release-e2e-keys-")
    subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(keys, "other.pub"), "-s",
                    os.path.join(keys, "other.key")], check=True, capture_output=True)
    subprocess.run(["minisign", "-R", "-s", KEY, "-p", os.path.join(keys, "release.pub")],
                   check=True, capture_output=True)
    changed_folder = os.path.join(keys, "changed")
    changed = make_changed_packages(changed_folder)
    changed_server = SiteServer(changed_folder)


def tearDownModule():
    site_server.stop()
    changed_server.stop()
    time_stamps.stop()
    certificates.remove()
    shutil.rmtree(site, ignore_errors=True)
    shutil.rmtree(keys, ignore_errors=True)


class ReleaseScriptTest(unittest.TestCase):

    def test_a_version_that_does_not_sort_after_the_previous_one_is_refused(self):
        folder = tempfile.mkdtemp(prefix="release-e2e-refused-")
        self.addCleanup(shutil.rmtree, folder, True)
        cases = [
            ([PREVIOUS], PREVIOUS),                         # the same version
            (["2026.06.14.10"], PREVIOUS),                  # greater as numbers, not as bytes
            (["--previous", "2026.06.16", "2026.06.15"], "2026.06.16"),
        ]
        for arguments, previous in cases:
            with self.subTest(arguments=arguments):
                refused = run_release("--site", os.path.join(folder, "site"), *arguments)
                self.assertEqual(refused.returncode, 1, refused.stderr)
                self.assertIn("is not greater than the previous release %s when compared byte by "
                              "byte" % previous, refused.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "site")))
        bad = run_release("--site", os.path.join(folder, "site"), "2026.06.15 beta")
        self.assertEqual(bad.returncode, 1)
        self.assertIn("may hold only letters, digits and . _ + -", bad.stderr)

    def test_a_release_without_a_key_is_refused(self):
        folder = tempfile.mkdtemp(prefix="release-e2e-refused-")
        self.addCleanup(shutil.rmtree, folder, True)
        settings = ["--unsigned-windows", "2026.06.15", RELEASE_BASE, HUB]
        unsigned = run_release("--site", os.path.join(folder, "site"), *settings, key=False)
        self.assertEqual(unsigned.returncode, 1, unsigned.stderr)
        self.assertIn("no --key: a release must be signed", unsigned.stderr)
        # A secret key where git would commit it is no release key.
        committed = run_release("--key", os.path.join(ROOT, "README.md"), "--site",
                                os.path.join(folder, "site"), *settings, key=False)
        self.assertEqual(committed.returncode, 1, committed.stderr)
        self.assertIn("lies inside the repository where git would commit it", committed.stderr)
        self.assertFalse(os.path.exists(os.path.join(folder, "site")))

    def test_a_release_names_its_pages_and_signs_its_windows_program_or_says_why_not(self):
        folder = tempfile.mkdtemp(prefix="release-e2e-refused-")
        self.addCleanup(shutil.rmtree, folder, True)
        signing = ["--windows-cert", certificates.chain, "--windows-key", certificates.key]
        cases = [  # (arguments, the release key given, what the refusal says)
            (["2026.06.15"], True, "give the default update base and the web pages that may call"),
            (["2026.06.15", RELEASE_BASE], True, "give the default update base and the web pages"),
            (["2026.06.15", RELEASE_BASE, HUB + "/"], True,
             "ORIGINS 'https://hub.example.com/' is neither '*' nor comma-separated origins"),
            (["2026.06.15", RELEASE_BASE, HUB], True,
             "no --windows-cert: the Windows program would carry no Authenticode signature. On "
             "Windows 11 with Smart App Control on, an unsigned program downloaded from the "
             "internet does not start at all"),
            (["--unsigned-windows"] + signing + ["2026.06.15", RELEASE_BASE, HUB], True,
             "--unsigned-windows and the --windows-* signing options exclude each other"),
            (signing[:2] + ["2026.06.15", RELEASE_BASE, HUB], True,
             "--windows-cert needs --windows-key"),
            # "*" is taken when written out, with a warning, and the release goes on (to the
            # missing key here).
            (["--unsigned-windows", "2026.06.15", RELEASE_BASE, "*"], False,
             "warning: ORIGINS '*' lets every web page call the plugin: any site the user visits "
             "while it runs could list the user's .txt files with excerpts"),
        ]
        for arguments, key, refusal in cases:
            with self.subTest(arguments=arguments):
                refused = run_release("--site", os.path.join(folder, "site"), *arguments, key=key)
                self.assertEqual(refused.returncode, 1, refused.stderr)
                self.assertIn(refusal, refused.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "site")))
        self.assertIn("no --key", refused.stderr)

    def test_the_site_holds_both_packages_their_sums_and_the_release_file(self):
        sums = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=site, capture_output=True,
                              text=True)
        self.assertEqual(sums.returncode, 0, sums.stdout + sums.stderr)
        with open(os.path.join(site, "release.json"), encoding="utf-8") as release_file:
            release = json.load(release_file)
        self.assertEqual(release["version"], RELEASE)
        # What the packages were built with, for anyone who builds the release again.
        commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "HEAD"], capture_output=True,
                                text=True, check=True).stdout.strip()
        with open(os.path.join(keys, "release.pub")) as public_key:
            trusted = public_key.read().splitlines()[1]
        self.assertEqual({name: release[name] for name in ("commit", "update_base",
                                                           "allowed_origins", "trusted_keys")},
                         {"commit": commit, "update_base": RELEASE_BASE, "allowed_origins": [HUB],
                          "trusted_keys": [trusted]})
        listed = {entry["name"]: entry for entry in release["files"]}
        names = [name for name, *_ in PACKAGES.values()]
        self.assertEqual(sorted(listed), sorted(names + [name + ".minisig" for name in names]))
        with open(os.path.join(site, "SHA256SUMS")) as sums_file:
            self.assertEqual(sorted(line.split()[1] for line in sums_file), sorted(listed))
        for name, folder, program, start in PACKAGES.values():
            with self.subTest(package=name):
                path = os.path.join(site, name)
                for listed_file in (name, name + ".minisig"):
                    with open(os.path.join(site, listed_file), "rb") as package:
                        data = package.read()
                    self.assertEqual(listed[listed_file]["size"], len(data))
                    self.assertEqual(listed[listed_file]["sha256"], hashlib.sha256(data).hexdigest())
                # Anyone can check the package with minisign and the release's public key.
                checked = subprocess.run(["minisign", "-V", "-p", os.path.join(keys, "release.pub"),
                                          "-m", path], capture_output=True, text=True)
                self.assertEqual(checked.returncode, 0, checked.stderr)
                self.assertIn("Trusted comment: file:%s\tversion:%s\n"
                              % (os.path.basename(name), RELEASE), checked.stdout)
                with zipfile.ZipFile(path) as archive:
                    self.assertEqual(sorted(archive.namelist()),
                                     [folder + "/", folder + "/" + program, folder + "/" + start])
                    if program == "morvane-local-plugin":
                        mode = archive.getinfo(folder + "/" + program).external_attr >> 16
                        self.assertEqual(mode & 0o777, 0o755)

    def signed_program(self, zip_path):
        """The Windows program of a zip, unpacked into a temporary folder."""
        name, folder, program, _ = PACKAGES["windows"]
        unpacked = tempfile.mkdtemp(prefix="release-e2e-windows-")
        self.addCleanup(shutil.rmtree, unpacked, True)
        with zipfile.ZipFile(zip_path) as archive:
            archive.extract(folder + "/" + program, unpacked)
        return os.path.join(unpacked, folder, program)

    def test_the_windows_program_carries_the_release_certificates_time_stamped_signature(self):
        program = self.signed_program(os.path.join(site, PACKAGES["windows"][0]))
        status, checked = authenticode_check(program, certificates.root)
        self.assertEqual(status, 0, checked)
        self.assertIn("Subject: /CN=" + SIGNER, checked)
        self.assertIn("Timestamp Server Signature verification: ok", checked)
        self.assertGreaterEqual(time_stamps.queries, 1)
        # The trust comes from the certificate's root, which no system trusts.
        status, checked = authenticode_check(program, "/etc/ssl/certs/ca-certificates.crt")
        self.assertNotEqual(status, 0, checked)
        # release.sh checked it too, and said that Windows will not trust such a certificate.
        self.assertIn("verifies only against the certificates of %s itself" % certificates.chain,
                      made.stderr)

    def test_a_key_on_a_token_signs_through_pkcs11(self):
        if not os.path.isfile(SOFTHSM) or not shutil.which("softhsm2-util"):
            self.skipTest("SoftHSM (softhsm2) is not installed")
        unsigned = os.path.join(ROOT, "build-win-release", "morvane-local-plugin.exe")
        token = tempfile.mkdtemp(prefix="release-e2e-token-")
        self.addCleanup(shutil.rmtree, token, True)
        os.makedirs(os.path.join(token, "tokens"))
        with open(os.path.join(token, "softhsm2.conf"), "w") as config:
            config.write("directories.tokendir = %s\nobjectstore.backend = file\n"
                         % os.path.join(token, "tokens"))
        with open(os.path.join(token, "pin"), "w") as pin:
            pin.write("1234\n")
        env = dict(without_proxies(), SOFTHSM2_CONF=os.path.join(token, "softhsm2.conf"),
                   MORVANE_WINDOWS_EXE=unsigned, DIST_DIR=os.path.join(token, "dist"))
        for command in (["softhsm2-util", "--init-token", "--free", "--label", "release",
                         "--so-pin", "5678", "--pin", "1234"],
                        ["openssl", "pkcs8", "-topk8", "-nocrypt", "-in", certificates.key,
                         "-out", os.path.join(token, "signer.p8")],
                        ["softhsm2-util", "--import", os.path.join(token, "signer.p8"), "--token",
                         "release", "--label", "signer", "--id", "01", "--pin", "1234"]):
            subprocess.run(command, env=env, check=True, capture_output=True)
        packaged = subprocess.run(
            [PACKAGE_SCRIPT, "windows", "--windows-cert", certificates.chain, "--windows-key",
             "pkcs11:token=release;object=signer;type=private", "--windows-pkcs11-module",
             SOFTHSM, "--windows-password-file", os.path.join(token, "pin")],
            env=env, capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
        self.assertEqual(packaged.returncode, 0, packaged.stderr)
        program = self.signed_program(os.path.join(token, "dist", os.path.basename(
            PACKAGES["windows"][0])))
        status, checked = authenticode_check(program, certificates.root)
        self.assertEqual(status, 0, checked)
        self.assertIn("Subject: /CN=" + SIGNER, checked)

    def test_the_linux_program_needs_only_the_c_library(self):
        name, folder, program, _ = PACKAGES["linux"]
        unpacked = tempfile.mkdtemp(prefix="release-e2e-linux-")
        self.addCleanup(shutil.rmtree, unpacked, True)
        with zipfile.ZipFile(os.path.join(site, name)) as archive:
            archive.extract(folder + "/" + program, unpacked)
        needed = subprocess.run(["readelf", "-d", os.path.join(unpacked, folder, program)],
                                capture_output=True, text=True, check=True).stdout
        libraries = sorted(line.split("[")[1].rstrip("]") for line in needed.splitlines()
                           if "(NEEDED)" in line)
        self.assertEqual(libraries, ["ld-linux-x86-64.so.2", "libc.so.6"])


class UpdateFromTheRelease:
    """The older plugin, installed in its own folder, updates from the served release and comes
    back on the same port as the new version, with the release's allowed origins."""

    platform = None

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="release-e2e-update-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.temporary = os.path.join(self.root, "tmp")
        self.work = os.path.join(self.root, "plugin")
        os.makedirs(self.temporary)
        os.makedirs(self.work)
        self.port = free_port()
        self.marker = "release-e2e-%d-%d" % (os.getpid(), self.port)
        self.env = {name: None for name in PROXY_VARIABLES}
        self.env.update({
            "LOCAL_PLUGIN_PORT": str(self.port), "LOCAL_PLUGIN_ALLOWED_ORIGINS": None,
            "LOCAL_PLUGIN_UPDATE_BASE": site_server.origin + "/",
            "LOCAL_PLUGIN_TRUSTED_ORIGINS": site_server.origin + "," + changed_server.origin,
            "MORVANE_RELEASE_TEST": self.marker,   # finds the restarted plugin to end it
            "TMPDIR": self.temporary, "TEMP": self.temporary, "TMP": self.temporary,
        })

    def install_older_plugin(self, program):
        _, _, program_name, start_name = PACKAGES[self.platform]
        shutil.copy(program, os.path.join(self.work, program_name))
        os.chmod(os.path.join(self.work, program_name), 0o755)
        with open(os.path.join(ROOT, "packaging", start_name), "rb") as source:
            text = source.read()
        if start_name.endswith(".bat"):
            text = text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        with open(os.path.join(self.work, start_name), "wb") as out:
            out.write(text)
        os.chmod(os.path.join(self.work, start_name), 0o755)

    def health(self, deadline):
        probe = ServiceProcess(port=self.port)   # only its request helper is used
        while time.monotonic() < deadline:
            try:
                answer = probe.get("/api/health", timeout=5)
                if answer.status == 200:
                    return answer.json()
            except (OSError, http.client.HTTPException):
                pass
            time.sleep(0.2)
        return None

    def check_refusals(self, service):
        """Each changed package is refused with its own message before anything is unpacked: no
        temporary folder left, the plugin's folder as it was (but for the update's lock file,
        which an update makes once and leaves), the plugin running on."""
        def listed():
            return sorted(set(os.listdir(self.work)) - {"morvane-update.lock"})
        installed = listed()
        # Wine keeps a folder of its own in the temporary folder.
        temporary = sorted(os.listdir(self.temporary))
        _, _, program_name, _ = PACKAGES[self.platform]
        with open(os.path.join(self.work, program_name), "rb") as program:
            older = program.read()
        for case, refusal in changed[self.platform].items():
            with self.subTest(case=case):
                answer = service.get("/api/update?version=%s&base=%s/%s/%s" % (
                    RELEASE, changed_server.origin, self.platform, case))
                self.assertEqual((answer.status, answer.json()), (500, {"error": refusal}))
                self.assertEqual(sorted(os.listdir(self.temporary)), temporary)
                self.assertEqual(listed(), installed)
                with open(os.path.join(self.work, program_name), "rb") as program:
                    self.assertEqual(program.read(), older)
        self.assertEqual(service.get("/api/health").json()["version"], PREVIOUS)

    def check_update(self, service, message):
        self.assertEqual(service.get("/api/health").json()["version"], PREVIOUS)
        answer = service.get("/api/update?version=" + RELEASE, headers={"Origin": HUB})
        self.assertEqual(answer.status, 200, answer.body)
        self.assertEqual(answer.json(), {"message": message, "ok": True, "updated": True,
                                         "version": PREVIOUS})
        self.assertEqual(service.process.wait(timeout=60), 0)

        deadline = time.monotonic() + 120
        health = None
        while time.monotonic() < deadline:
            health = self.health(deadline)
            if health and health["version"] == RELEASE:
                break
        self.assertIsNotNone(health, "the updated plugin does not answer")
        self.assertEqual(health["version"], RELEASE)

        # The release's allowed origins are built in: its hub only.
        probe = ServiceProcess(port=self.port)
        hub = probe.get("/api/health", headers={"Origin": HUB})
        self.assertEqual((hub.status, hub.headers.get("access-control-allow-origin")), (200, HUB))
        self.assertEqual(probe.get("/api/health", headers={"Origin": "https://other.example"}).status,
                         403)

        # The program in the plugin's folder is the released one.
        name, folder, program_name, _ = PACKAGES[self.platform]
        with zipfile.ZipFile(os.path.join(site, name)) as archive:
            released = archive.read(folder + "/" + program_name)
        with open(os.path.join(self.work, program_name), "rb") as installed:
            self.assertEqual(installed.read(), released)

    def end_restarted_plugin(self):
        """Ends the plugin that the update started: the process that carries this test's marker."""
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as environ:
                    variables = environ.read().split(b"\0")
            except OSError:
                continue
            if ("MORVANE_RELEASE_TEST=" + self.marker).encode() in variables:
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass


class LinuxUpdateTest(UpdateFromTheRelease, unittest.TestCase):
    platform = "linux"

    def start_older_plugin(self):
        older = os.environ.get("MORVANE_OLD_LINUX")
        if not older:
            self.skipTest("MORVANE_OLD_LINUX names no older Linux program")
        self.install_older_plugin(older)
        program = os.path.join(self.work, "morvane-local-plugin")
        with unittest.mock.patch.dict(os.environ, {"MORVANE_BINARY": program, "MORVANE_RUNNER": ""}):
            service = ServiceProcess(args=[], env=self.env, cwd=self.work, port=self.port)
            service.start()
        self.addCleanup(service.stop)
        self.addCleanup(self.end_restarted_plugin)
        return service

    def test_the_older_linux_plugin_updates_to_the_release(self):
        self.check_update(self.start_older_plugin(), "Linux 插件正在后台更新并重启。")

    def test_the_older_linux_plugin_refuses_changed_packages(self):
        self.check_refusals(self.start_older_plugin())


class WindowsUpdateTest(UpdateFromTheRelease, unittest.TestCase):
    platform = "windows"

    def start_older_plugin(self):
        older, wine = os.environ.get("MORVANE_OLD_WINDOWS"), os.environ.get("MORVANE_WINE")
        if not older or not wine:
            self.skipTest("MORVANE_OLD_WINDOWS and MORVANE_WINE name no older .exe and no Wine")
        self.install_older_plugin(older)
        program = os.path.join(self.work, "morvane-local-plugin.exe")
        temporary = windows_path(self.temporary)
        # The service's helpers read the program and its runner from the environment.
        running_it = {"MORVANE_BINARY": program, "MORVANE_RUNNER": wine}
        with unittest.mock.patch.dict(os.environ, running_it):
            service = WindowsService(windows_env={"TEMP": temporary, "TMP": temporary}, args=[],
                                     env=self.env, cwd=self.work, port=self.port)
            try:
                service.start()
            except AssertionError as first:
                # Seen once in a full CI run, right after the release builds had loaded the
                # machine for minutes: Wine's cmd ended at once and said nothing, and the same
                # start then passed in every rerun. Starting the plugin is the Windows suite's
                # subject; this test's is the update, so it starts once more, saying so.
                if "ended early" not in str(first):
                    raise
                print("\nthe older Windows plugin did not start (%s); starting it again" % first,
                      file=sys.stderr)
                service.start()
        self.addCleanup(unittest.mock.patch.dict(os.environ, running_it)(service.stop))
        self.addCleanup(self.end_restarted_plugin)
        return service

    def test_the_older_windows_plugin_updates_to_the_release(self):
        # The restarted plugin is the release's signed program, run under Wine.
        self.check_update(self.start_older_plugin(), "Windows 插件正在后台更新并重启。")

    def test_the_older_windows_plugin_refuses_changed_packages(self):
        self.check_refusals(self.start_older_plugin())


if __name__ == "__main__":
    unittest.main()
