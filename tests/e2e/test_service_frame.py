"""The service frame: banner, port choice, health, routing, cross-origin headers, failures."""

import os
import socket
import subprocess
import unittest
import re

from service_process import ServiceProcess, binary_command, free_port

CORS = {
    "access-control-allow-origin": "*",
    "access-control-allow-methods": "GET, OPTIONS",
    "access-control-allow-headers": "Content-Type",
}
NOT_FOUND = {"error": "本地插件接口不存在。"}


def banner(address, os_name):
    return ("Morvane本地插件已启动：http://%s\n"
            "保持这个窗口打开，然后回到网页点击“检测本地插件”。\n"
            "当前系统：%s/amd64\n" % (address, os_name)).encode("utf-8")


class ServiceFrameTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = ServiceProcess(env={"LOCAL_PLUGIN_PORT": None})
        cls.service.start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def assertCors(self, answer, present=True):
        for name, value in CORS.items():
            if present:
                self.assertEqual(answer.headers.get(name), value, name)
            else:
                self.assertNotIn(name, answer.headers)

    def assertJson(self, answer, status, body):
        self.assertEqual(answer.status, status)
        self.assertEqual(answer.headers["content-type"], "application/json; charset=utf-8")
        self.assertEqual(int(answer.headers["content-length"]), len(answer.body))
        self.assertFalse(answer.body.endswith(b"\n"))
        self.assertEqual(answer.json(), body)

    def test_banner_names_the_address_and_platform(self):
        os_name = self.service.get("/api/health").json()["os"]
        self.assertEqual(self.service.banner, banner("127.0.0.1:%d" % self.service.port, os_name))

    def test_health_answers_get(self):
        for method in ("GET",):
            with self.subTest(method=method):
                answer = self.service.request(method, "/api/health")
                self.assertEqual(answer.status, 200)
                self.assertCors(answer)
                health = answer.json()
                self.assertEqual(list(health), ["arch", "cwd", "name", "ok", "os", "runtime", "version"])
                self.assertEqual(health["name"], "morvane-local-plugin")
                self.assertEqual(health["version"], "2026.06.14.8")
                self.assertIs(health["ok"], True)
                self.assertEqual(health["runtime"], "native")
                self.assertEqual(health["cwd"], os.getcwd())
        self.assertJson(self.service.get("/api/health"), 200, self.service.get("/api/health").json())

    def test_head_gets_headers_without_body(self):
        answer = self.service.request("HEAD", "/api/health")
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.body, b"")
        self.assertGreater(int(answer.headers["content-length"]), 0)

    def test_preflight_on_any_path(self):
        for path in ("/api/scan", "/no/such/path", "/api/health"):
            with self.subTest(path=path):
                answer = self.service.request("OPTIONS", path)
                self.assertEqual(answer.status, 204)
                self.assertEqual(answer.body, b"")
                self.assertCors(answer)

    def test_paths_not_registered_get_404_with_cors(self):
        for path in ("/api/health/", "/api/scan/x", "/API/health", "/favicon.ico", "/"):
            with self.subTest(path=path):
                answer = self.service.get(path)
                self.assertJson(answer, 404, NOT_FOUND)
                self.assertCors(answer)

    def test_unclean_paths_redirect_with_cors(self):
        cases = [
            ("/api/./health", "/api/health"),
            ("//api//health", "/api/health"),
            ("/api/x/../health?a=1&b=%20", "/api/health?a=1&b=%20"),
            ("/api/scan/.", "/api/scan"),
        ]
        for target, location in cases:
            with self.subTest(target=target):
                answer = self.service.get(target)
                self.assertEqual(answer.status, 301)
                self.assertEqual(answer.headers["location"], location)
                self.assertCors(answer)  # so that a page's fetch() can follow it

    def test_less_than_sign_is_escaped(self):
        answer = self.service.get("/<x>")
        self.assertEqual(answer.status, 404)
        self.assertNotIn(b"<", answer.body)

    def test_keep_alive_serves_several_requests_on_one_connection(self):
        import http.client
        connection = http.client.HTTPConnection("127.0.0.1", self.service.port, timeout=10)
        for _ in range(3):
            connection.request("GET", "/api/health")
            response = connection.getresponse()
            self.assertEqual(response.status, 200)
            response.read()
        connection.close()

    def test_headers_up_to_one_mebibyte_accepted_larger_refused(self):
        long_query = "/api/health?path=" + "a" * (900 * 1024)
        self.assertEqual(self.service.get(long_query).status, 200)
        too_long = "/api/health?path=" + "a" * (1100 * 1024)
        try:
            status = self.service.get(too_long).status
        except (ConnectionError, OSError):
            status = 431
        self.assertEqual(status, 431)
        self.assertEqual(self.service.get("/api/health").status, 200)


class PortChoiceTest(unittest.TestCase):
    def test_argument_wins_blank_argument_gives_default_environment_only_without_argument(self):
        p, q = free_port(), free_port()
        cases = [  # (arguments, LOCAL_PLUGIN_PORT, port listened on)
            ([" %d " % p], None, p),
            (["%d" % p], "%d" % q, p),
            ([], "%d" % q, q),
            (["%d" % p, "extra"], None, p),
        ]
        if not _port_taken(8766):
            cases.append((["   "], "%d" % q, 8766))
        for args, env_port, port in cases:
            with self.subTest(args=args, env=env_port):
                with ServiceProcess(args=args, env={"LOCAL_PLUGIN_PORT": env_port}, port=port) as service:
                    self.assertEqual(service.get("/api/health").status, 200)
                    first_line = service.banner.decode("utf-8").splitlines()[0]
                    self.assertTrue(first_line.endswith("http://127.0.0.1:%d" % port), first_line)


class ListenedPortTest(unittest.TestCase):
    def test_the_host_is_compared_with_the_port_listened_on_as_a_number(self):
        port = free_port()
        with ServiceProcess(args=["0%d" % port], port=port) as service:
            self.assertTrue(service.banner.decode("utf-8").splitlines()[0].endswith(
                "http://127.0.0.1:%d" % port), service.banner)
            for host in ("127.0.0.1:%d" % port, "localhost:0%d" % port):
                with self.subTest(host=host):
                    self.assertEqual(service.get("/api/health", headers={"Host": host}).status, 200)
            self.assertEqual(service.get("/api/health", headers={"Host": "127.0.0.1:0"}).status, 403)

    def test_port_0_listens_where_the_system_chose_and_the_banner_says_so(self):
        with ServiceProcess(args=["0"], port_from_banner=True) as service:
            self.assertNotEqual(service.port, 0)
            self.assertEqual(service.get("/api/health").status, 200)  # Host 127.0.0.1:<chosen>
            self.assertEqual(service.get("/api/health", headers={"Host": "127.0.0.1:0"}).status, 403)


def _port_taken(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
            return False
        except OSError:
            return True


class ListenerFailureTest(unittest.TestCase):
    DATED_LINE = re.compile(rb"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} .+\n$")

    def run_failing(self, args, env_port=None):
        env = dict(os.environ)
        env.pop("LOCAL_PLUGIN_PORT", None)
        if env_port is not None:
            env["LOCAL_PLUGIN_PORT"] = env_port
        return subprocess.run(binary_command() + args, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=20)

    def test_port_taken_prints_banner_then_dated_error_and_exits_1(self):
        with socket.socket() as holder:
            holder.bind(("127.0.0.1", 0))
            holder.listen()
            port = holder.getsockname()[1]
            result = self.run_failing([str(port)])
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout.startswith(banner("127.0.0.1:%d" % port, "")[:40]))
        self.assertEqual(result.stdout.count(b"\n"), 3)
        self.assertRegex(result.stderr, self.DATED_LINE)

    def test_environment_port_is_not_trimmed(self):
        result = self.run_failing([], env_port=" %d" % free_port())
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"http://127.0.0.1: ", result.stdout)
        self.assertRegex(result.stderr, self.DATED_LINE)


if __name__ == "__main__":
    unittest.main()
