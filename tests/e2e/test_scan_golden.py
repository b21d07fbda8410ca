"""The scan's answer for a varied library, byte for byte as recorded.

The fixture (scan_golden_fixture.py) is rebuilt from its seed in a temporary folder and scanned by
the real binary; the answer, with the fixture's folder written as <FIXTURE>, must equal
golden/scan_golden.json byte for byte. It pins every row (titles, genres, chains, sizes, failure
texts, order) so that work on the speed of the scan cannot change an answer unnoticed.

To record the answers anew after a deliberate change of behaviour, run this file with
MORVANE_RECORD_GOLDEN=1 and review the difference of golden/scan_golden.json.
"""

import json
import os
import shutil
import tempfile
import unittest
import urllib.parse

from scan_golden_fixture import build_fixture, fixture_digest
from service_process import ServiceProcess

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden", "scan_golden.json")
GOLDEN_DIGEST = os.path.join(HERE, "golden", "scan_golden.fixture-sha256")
PLACEHOLDER = b"<FIXTURE>"


class ScanGoldenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="scan-golden-")
        cls.library = os.path.join(cls.root, "library")
        os.makedirs(cls.library)
        build_fixture(cls.library)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_scan_answer_equals_the_recorded_one(self):
        digest = fixture_digest(self.library)
        with ServiceProcess(cwd=self.root) as service:
            answer = service.get("/api/scan?path=" + urllib.parse.quote(self.library, safe=""))
        self.assertEqual(answer.status, 200, answer.body[:500])
        body = answer.body.replace(os.fsencode(self.library), PLACEHOLDER)

        if os.environ.get("MORVANE_RECORD_GOLDEN"):
            os.makedirs(os.path.dirname(GOLDEN), exist_ok=True)
            with open(GOLDEN, "wb") as out:
                out.write(body)
            with open(GOLDEN_DIGEST, "w") as out:
                out.write(digest + "\n")
            self.skipTest("recorded %d rows in %s" % (json.loads(body)["count"], GOLDEN))

        with open(GOLDEN_DIGEST) as recorded:
            self.assertEqual(digest, recorded.read().strip(),
                             "the fixture itself changed (generator or Python's codecs), "
                             "not the scan: review and record anew")
        with open(GOLDEN, "rb") as recorded:
            expected = recorded.read()
        if body != expected:
            self.fail(describe_difference(expected, body))


def describe_difference(expected, actual):
    """The first rows that differ, field by field, for a readable failure."""
    expected_rows = json.loads(expected)["items"]
    actual_rows = json.loads(actual)["items"]
    lines = ["answers differ (%d recorded rows, %d now)" % (len(expected_rows), len(actual_rows))]
    for was, now in zip(expected_rows, actual_rows):
        if was == now:
            continue
        for key in was:
            if was[key] != now.get(key):
                lines.append("%s: %s\n  recorded %r\n  now      %r" % (was["path"], key, was[key], now.get(key)))
        if len(lines) > 12:
            break
    if len(lines) == 1:
        lines.append("the rows are equal as JSON values: the difference is in the encoding")
    return "\n".join(lines)


if __name__ == "__main__":
    unittest.main()
