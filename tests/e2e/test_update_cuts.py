"""A cut at every step of the hand-over, end to end on Linux: the hand-over of a test build ends
itself at its N-th step (MORVANE_TEST_HAND_OVER_CUT), as a kill or a power cut would, every other
process of the plugin is killed too, and the user then runs the start script. The plugin must
start, the folder must hold the old or the new version byte for byte with the user's files
untouched, and the next start must answer as the version the folder holds."""

import os
import time
import unittest

from e2e_support import (NEW_START_SCRIPT, REAL_START_SCRIPT, SIGNED_VERSION, VERSION,
                         InstalledPlugin)

NEW_FILES = [("start-linux.sh", NEW_START_SCRIPT, 0o100755),
             ("data/settings.txt", b"new", 0o100644),
             ("data/extra/added.txt", b"added", 0o100644),
             ("sub & (x) 100%!/名字 ^.txt", b"awkward", 0o100644)]


class CutHandOverTest(unittest.TestCase):

    def cut_at(self, step, entries, starts=True):
        """Installs, updates with a cut at `step`, ends everything, starts as a user; returns
        (the folder's version by its files, whether the hand-over ran to its end)."""
        plugin = InstalledPlugin(self, env={"MORVANE_TEST_HAND_OVER_CUT": str(step)})
        plugin.install()
        old = plugin.snapshot()
        with open(os.environ["MORVANE_BINARY"], "rb") as program:
            package = [("morvane-local-plugin", program.read(), 0o100755)] + entries
        plugin.update(package)
        self.assertEqual(plugin.service.process.wait(timeout=10), 0)
        plugin.wait_for_hand_over()
        finished = "morvane-update-journal" not in os.listdir(plugin.plugin)
        plugin.end_everything()

        # The start script as the user runs it: whatever the cut left, a plugin answers, and
        # its start put the folder right.
        first = plugin.start_as_a_user_would()
        new = dict(old, **{name: data for name, data, _ in package})
        deadline = time.monotonic() + 30
        while plugin.health() is None:
            if first.poll() is not None and not starts and \
                    plugin.snapshot(during_an_update=True) == new:
                # A release whose start script fails, cut while it was being proved: the
                # folder holds it whole, as installed; there is no older start to fall back on.
                return SIGNED_VERSION, finished
            self.assertIsNone(first.poll(), "the plugin did not start after a cut at step %d; "
                              "log:\n%s" % (step, plugin.log()))
            self.assertLess(time.monotonic(), deadline, "no answer after a cut at step %d" % step)
            time.sleep(0.05)
        files = plugin.snapshot()
        self.assertIn(files, (old, new), "a mixed folder after a cut at step %d" % step)
        self.assertEqual(files["notes.txt"], old["notes.txt"])
        plugin.assert_nothing_of_the_update_left()
        version = SIGNED_VERSION if files == new else VERSION
        if version == SIGNED_VERSION and not starts:
            # Its program started and finished the swap; its own start script cannot start it.
            return version, finished
        first.kill()
        first.wait()
        plugin.start_as_a_user_would()
        plugin.wait_for_version(version, timeout=30)
        plugin.end_everything()
        return version, finished

    def cut_everywhere(self, entries, starts=True):
        seen = set()
        for step in range(1, 200):
            with self.subTest(step=step):
                version, finished = self.cut_at(step, entries, starts)
                seen.add(version)
                if finished:
                    return seen
        self.fail("the hand-over never ran to its end")

    def test_a_good_release_cut_anywhere(self):
        # Early cuts leave the old version, late ones the new.
        self.assertEqual(self.cut_everywhere(NEW_FILES), {VERSION, SIGNED_VERSION})

    def test_a_release_that_does_not_start_cut_anywhere_while_it_is_rolled_back(self):
        broken = [(name, b"#!/bin/sh\nexit 3\n" if name == "start-linux.sh" else data, mode)
                  for name, data, mode in NEW_FILES]
        self.assertIn(VERSION, self.cut_everywhere(broken, starts=False))


if __name__ == "__main__":
    unittest.main()
