"""Who may call: the Host allow-list, the allowed origins, script-only updates, and the settings
that say so, refused at start when they cannot work."""

import os
import re
import subprocess
import unittest

from service_process import ServiceProcess, binary_command, free_port

HUB = "https://hub.example"


class CallerTest(unittest.TestCase):
    def test_host_allow_list_against_dns_rebinding(self):
        with ServiceProcess() as service:
            port = service.port
            cases = [  # (Host header, status)
                ("127.0.0.1:%d" % port, 200),
                ("localhost:%d" % port, 200),
                ("LOCALHOST:%d" % port, 200),
                ("[::1]:%d" % port, 200),
                ("evil.example:%d" % port, 403),
                ("127.0.0.1:%d" % (port + 1), 403),
                ("localhost", 403),
            ]
            for host, status in cases:
                with self.subTest(host=host):
                    answer = service.get("/api/health", headers={"Host": host})
                    self.assertEqual(answer.status, status)
                    if status == 403:
                        self.assertEqual(list(answer.json()), ["error"])
            # Refused before routing: no redirect and no pre-flight for a foreign Host.
            for method, path in (("GET", "//api/health"), ("OPTIONS", "/api/scan")):
                answer = service.request(method, path, headers={"Host": "evil.example:%d" % port})
                self.assertEqual(answer.status, 403)

    def test_any_origin_by_default(self):
        with ServiceProcess(env={"LOCAL_PLUGIN_ALLOWED_ORIGINS": None}) as service:
            answer = service.get("/api/health", headers={"Origin": "https://other.example"})
            self.assertEqual(answer.status, 200)
            self.assertEqual(answer.headers["access-control-allow-origin"], "*")
            self.assertNotIn("vary", answer.headers)

    def test_listed_origins_only(self):
        setting = " %s , http://127.0.0.1:3000" % HUB
        with ServiceProcess(env={"LOCAL_PLUGIN_ALLOWED_ORIGINS": setting}) as service:
            for origin in (HUB, "http://127.0.0.1:3000"):
                for method, status in (("GET", 200), ("OPTIONS", 204)):
                    answer = service.request(method, "/api/health", headers={"Origin": origin})
                    self.assertEqual(answer.status, status)
                    self.assertEqual(answer.headers["access-control-allow-origin"], origin)
                    self.assertEqual(answer.headers["vary"], "Origin")
            for origin in ("https://evil.example", "null", HUB + "/"):
                for method in ("GET", "OPTIONS"):
                    answer = service.request(method, "/api/scan?path=/", headers={"Origin": origin})
                    self.assertEqual(answer.status, 403, origin)
                    self.assertNotIn("access-control-allow-origin", answer.headers)
            # A program without Origin (curl, the tests) is not a browser page: served as before.
            answer = service.get("/api/health")
            self.assertEqual(answer.status, 200)
            self.assertNotIn("access-control-allow-origin", answer.headers)

    def test_a_private_network_preflight_is_allowed_for_allowed_pages_only(self):
        asks = {"Access-Control-Request-Private-Network": "true",
                "Access-Control-Request-Method": "GET"}
        with ServiceProcess(env={"LOCAL_PLUGIN_ALLOWED_ORIGINS": HUB}) as service:
            answer = service.request("OPTIONS", "/api/scan", headers=dict(asks, Origin=HUB))
            self.assertEqual(answer.status, 204)
            self.assertEqual(answer.headers["access-control-allow-private-network"], "true")
            self.assertEqual(answer.headers["access-control-allow-origin"], HUB)
            refused = service.request("OPTIONS", "/api/scan",
                                      headers=dict(asks, Origin="https://evil.example"))
            self.assertEqual(refused.status, 403)
            self.assertNotIn("access-control-allow-private-network", refused.headers)
            # Neither a pre-flight that does not ask nor the request that follows it gets it.
            for method, headers in (("OPTIONS", {"Origin": HUB}), ("GET", dict(asks, Origin=HUB))):
                answer = service.request(method, "/api/health", headers=headers)
                self.assertNotIn("access-control-allow-private-network", answer.headers, method)

    def test_update_refuses_requests_not_made_by_a_script(self):
        with ServiceProcess() as service:
            for mode in ("no-cors", "navigate", "same-origin"):
                answer = service.get("/api/update?version=2026.06.14.8", headers={"Sec-Fetch-Mode": mode})
                self.assertEqual(answer.status, 403, mode)
                self.assertEqual(list(answer.json()), ["error"])
            for headers in ({"Sec-Fetch-Mode": "cors"}, {}):
                answer = service.get("/api/update?version=2026.06.14.8", headers=headers)
                self.assertEqual(answer.status, 200)
                self.assertIs(answer.json()["updated"], False)
            # Other endpoints stay reachable from an image or a link.
            answer = service.get("/api/health", headers={"Sec-Fetch-Mode": "no-cors"})
            self.assertEqual(answer.status, 200)


class SettingsTest(unittest.TestCase):
    REFUSALS = [  # (variable, value that cannot work)
        ("LOCAL_PLUGIN_ALLOWED_ORIGINS", HUB + "/"),
        ("LOCAL_PLUGIN_ALLOWED_ORIGINS", HUB + "/app"),
        ("LOCAL_PLUGIN_ALLOWED_ORIGINS", "hub.example"),
        ("LOCAL_PLUGIN_ALLOWED_ORIGINS", HUB + " http://127.0.0.1:3000"),
        ("LOCAL_PLUGIN_TRUSTED_ORIGINS", "https://updates.example.com/"),
        ("LOCAL_PLUGIN_TRUSTED_ORIGINS", "updates.example.com"),
        ("LOCAL_PLUGIN_TRUSTED_ORIGINS", "https://a.example https://b.example"),
        ("LOCAL_PLUGIN_UPDATE_BASE", "updates.example.com"),
        ("LOCAL_PLUGIN_UPDATE_BASE", "https://updates.example.com/my plugin"),
    ]

    def test_a_setting_that_cannot_work_ends_the_service_with_one_line(self):
        for variable, value in self.REFUSALS:
            with self.subTest(variable=variable, value=value):
                env = dict(os.environ)
                env[variable] = value
                result = subprocess.run(binary_command() + [str(free_port())], env=env,
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")  # it never started
                line = result.stderr.decode("utf-8")
                self.assertRegex(line, r"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} %s=\"%s\": .*expected .+\n$"
                                 % (variable, re.escape(value)))

    def test_blank_settings_are_the_defaults(self):
        blank = {"LOCAL_PLUGIN_ALLOWED_ORIGINS": " ", "LOCAL_PLUGIN_TRUSTED_ORIGINS": "\t",
                 "LOCAL_PLUGIN_UPDATE_BASE": "  "}
        with ServiceProcess(env=blank) as service:
            answer = service.get("/api/health", headers={"Origin": "https://other.example"})
            self.assertEqual(answer.status, 200)
            self.assertEqual(answer.headers["access-control-allow-origin"], "*")


if __name__ == "__main__":
    unittest.main()
