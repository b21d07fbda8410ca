"""Who may call: the Host allow-list, the allowed origins, and script-only updates."""

import unittest

from service_process import ServiceProcess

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


if __name__ == "__main__":
    unittest.main()
