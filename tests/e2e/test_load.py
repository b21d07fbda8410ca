"""Load: 64 connections held open on /api/health for 10 seconds with no error, and 8 scans of
one folder side by side, each equal to a scan alone."""

import concurrent.futures
import http.client
import os
import shutil
import tempfile
import threading
import time
import unittest
import urllib.parse

from service_process import ServiceProcess

CONNECTIONS = 64
SECONDS = 10


class LoadTest(unittest.TestCase):
    def test_64_keep_alive_connections_for_10_seconds(self):
        with ServiceProcess() as service:
            stop = time.time() + SECONDS
            errors, counts = [], [0] * CONNECTIONS
            start = threading.Barrier(CONNECTIONS)

            def client(index):
                connection = http.client.HTTPConnection("127.0.0.1", service.port, timeout=30)
                start.wait()
                try:
                    while time.time() < stop:
                        connection.request("GET", "/api/health")
                        response = connection.getresponse()
                        body = response.read()
                        if response.status != 200 or b'"ok":true' not in body:
                            errors.append((response.status, body[:100]))
                        counts[index] += 1
                except Exception as error:  # any failure counts against the service
                    errors.append(repr(error))
                finally:
                    connection.close()

            threads = [threading.Thread(target=client, args=(i,)) for i in range(CONNECTIONS)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            self.assertEqual(errors, [])
            self.assertTrue(all(count > 0 for count in counts))
            print("\n%d requests on %d connections in %d s" % (sum(counts), CONNECTIONS, SECONDS))
            self.assertEqual(service.get("/api/health").status, 200)

    def test_8_parallel_scans_equal_a_scan_alone(self):
        root = tempfile.mkdtemp(prefix="load-e2e-")
        try:
            text = "第一章 重生\n我重生了。前夫看不起我，我只能净身出户。奶奶却突然离世了。原来这一切都是他的阴谋！\n"
            for i in range(120):
                folder = os.path.join(root, "卷%d" % (i % 6))
                os.makedirs(folder, exist_ok=True)
                data = (text * (50 + i * 40)).encode("gb18030" if i % 3 == 0 else "utf-8")
                with open(os.path.join(folder, "第%03d本.txt" % i), "wb") as out:
                    out.write(data)
            with ServiceProcess() as service:
                target = "/api/scan?path=" + urllib.parse.quote(root)
                alone = service.get(target)
                self.assertEqual(alone.status, 200)
                self.assertEqual(alone.json()["count"], 120)
                with concurrent.futures.ThreadPoolExecutor(8) as pool:
                    bodies = list(pool.map(lambda _: service.get(target).body, range(8)))
                self.assertEqual(bodies, [alone.body] * 8)
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
