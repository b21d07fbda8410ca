#!/usr/bin/env python3
"""Scans a novel library through the real endpoint of the real binary and sets the time beside
the floor: the time merely to walk the library and read the bytes a scan must read.

    bench/run_benchmark.py /var/tmp/morvane-bench-library [--build build-bench] [--runs 5]

Builds nothing: it expects <build>/morvane-local-plugin and, built on request,
<build>/bench/scan_floor and <build>/bench/keyword_count_baseline. It starts the service on a
free port, reads the whole library once so that the page cache is warm, then runs GET /api/scan
between runs of the floor (so that both meet the same load) and reports the best and the median
of each, each scan's time against the mean of the floors just before and after it, processor
times beside wall times (on a machine shared with other work both swing with its load), and the
service's peak resident memory above its idle size during the scans (VmHWM, reset before each
scan through /proc/<pid>/clear_refs). Last, unless --baseline-every is 0, it compares the keyword
matcher with counting each keyword separately over the normalised texts of every n-th file. The
service is ended before the script returns. Linux only (it reads /proc).
"""

import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import time
import http.client
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def processor_seconds(pid):
    """User and system time of the process so far, its ended threads included."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def proc_status(pid, field):
    """A field of /proc/<pid>/status in bytes (the kernel gives kB)."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise KeyError(field)


class Service:
    def __init__(self, binary):
        self.port = free_port()
        self.process = subprocess.Popen([binary, str(self.port)], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while True:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                if self.process.poll() is not None or time.time() > deadline:
                    self.stop()
                    sys.exit("the service did not start on port %d" % self.port)
                time.sleep(0.05)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()  # this process only, by its id
        self.process.wait()

    def scan(self, folder):
        """(seconds from sending the request to the last byte of the answer, parsed answer)"""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=3600)
        try:
            start = time.perf_counter()
            connection.request("GET", "/api/scan?path=" + urllib.parse.quote(folder, safe=""))
            response = connection.getresponse()
            body = response.read()
            seconds = time.perf_counter() - start
        finally:
            connection.close()
        if response.status != 200:
            sys.exit("scan answered %d: %s" % (response.status, body[:300]))
        return seconds, json.loads(body)

    def reset_peak_memory(self):
        with open("/proc/%d/clear_refs" % self.process.pid, "w") as clear:
            clear.write("5")  # resets VmHWM to the current resident size


def run_floor(floor, folder, runs=1):
    out = subprocess.run([floor, folder, str(runs)], check=True, capture_output=True, text=True)
    return [json.loads(line) for line in out.stdout.splitlines()]


def describe(times):
    return "best %.3f s, median %.3f s" % (min(times), statistics.median(times))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("library", help="the folder to scan (bench/generate_library.py writes one)")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    parser.add_argument("--binary", help="the service to scan with (default: <build>/morvane-local-plugin)")
    parser.add_argument("--runs", type=int, default=5, help="runs of the scan and of the floor")
    parser.add_argument("--baseline-every", type=int, default=10,
                        help="compare with separate keyword counts on every n-th file; 0: skip")
    args = parser.parse_args()
    folder = os.path.abspath(args.library)
    binary = args.binary or os.path.join(args.build, "morvane-local-plugin")
    floor = os.path.join(args.build, "bench", "scan_floor")
    baseline = os.path.join(args.build, "bench", "keyword_count_baseline")
    for program in (binary, floor) + ((baseline,) if args.baseline_every else ()):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: build it first (see the README, section Benchmark)" % program)

    warm = run_floor(floor, folder)[0]  # fills the page cache
    files, sampled = warm["files"], warm["bytes"]
    print("library   %s: %d files, %.2f GB" % (
        folder, files, sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(folder)
                           for f in fs) / 1e9))

    service = Service(binary)
    try:
        idle = proc_status(service.process.pid, "VmRSS")
        scan_times, floor_times, scan_cpu, floor_cpu, peaks, paired = [], [], [], [], [], []
        floor_run = run_floor(floor, folder)[0]
        for run in range(args.runs):
            # Each scan between two runs of the floor, against their mean: the load of a shared
            # machine changes from second to second.
            floor_before = floor_run
            service.reset_peak_memory()
            cpu_before = processor_seconds(service.process.pid)
            seconds, answer = service.scan(folder)
            scan_cpu.append(processor_seconds(service.process.pid) - cpu_before)
            peaks.append(proc_status(service.process.pid, "VmHWM"))
            scan_times.append(seconds)
            if answer["count"] != files:
                sys.exit("the scan gave %d rows, the floor read %d files" % (answer["count"], files))
            floor_run = run_floor(floor, folder)[0]
            floor_times.append(floor_run["seconds"])
            floor_cpu.append(floor_run["cpu_seconds"])
            around = (floor_before["seconds"] + floor_run["seconds"]) / 2
            paired.append(seconds / around)
            print("run %d     scan %.3f s (processor %.2f s), floor around it %.3f s: %.2f" % (
                run + 1, seconds, scan_cpu[-1], around, paired[-1]))
    finally:
        service.stop()

    print("files     %d" % files)
    print("sampled   %d bytes (%.1f MB)" % (sampled, sampled / 1e6))
    print("scan      %s (%.0f us per file)" % (describe(scan_times), min(scan_times) / files * 1e6))
    print("floor     %s (%.0f us per file)" % (describe(floor_times), min(floor_times) / files * 1e6))
    print("ratio     scan/floor: each scan against the floor around it: median %.2f, best %.2f; "
          "best/best %.2f, median/median %.2f" % (
              statistics.median(paired), min(paired), min(scan_times) / min(floor_times),
              statistics.median(scan_times) / statistics.median(floor_times)))
    print("processor scan %s, floor %s: ratio of the medians %.2f" % (
        describe(scan_cpu), describe(floor_cpu),
        statistics.median(scan_cpu) / statistics.median(floor_cpu)))
    print("memory    idle %.1f MB, peak during the scans %.1f MB, %.1f MB above idle" % (
        idle / 1e6, max(peaks) / 1e6, (max(peaks) - idle) / 1e6))

    if args.baseline_every:
        out = subprocess.run([baseline, folder, str(args.baseline_every)], check=True,
                             capture_output=True, text=True)
        counts = json.loads(out.stdout)
        separately = counts["separately_seconds"] / counts["files"]
        matcher = counts["matcher_seconds"] / counts["files"]
        print("keywords  every %d-th file (%d): counted separately %.0f us per file, matcher %.0f us"
              " per file: %.0fx" % (args.baseline_every, counts["files"], separately * 1e6,
                                    matcher * 1e6, counts["ratio"]))
        print("          the whole scan per file (best) is %.0fx faster than counting separately" % (
            separately / (min(scan_times) / files)))


if __name__ == "__main__":
    main()
