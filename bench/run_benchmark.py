#!/usr/bin/env python3
"""Scans a novel library through the real endpoint of the real binary and sets the time beside
the floor: the time merely to walk the library and read the bytes a scan must read.

    bench/run_benchmark.py /var/tmp/morvane-bench-library [--build build-bench] [--runs 5]
                           [--modes warm,cold] [--threads 4,16] [--wine]

Builds nothing: it expects <build>/morvane-local-plugin and, built on request,
<build>/bench/scan_floor and <build>/bench/keyword_count_baseline. It starts the service on a
free port and measures in two modes:
- warm: the whole library read once first, so every byte comes from the page cache;
- cold: before each run every file of the library is dropped from the page cache with
  posix_fadvise(POSIX_FADV_DONTNEED) (no root needed, nothing else is evicted; the folders'
  entries stay cached), so the bytes come from the disk.
Each run of a mode is a scan (GET /api/scan) beside the floor read by one thread (the files in
turn) and by T threads for each T of --threads (the parallel floor is the best of them in that
run), all under the same load. It reports best and median of each, each scan against the floors
of its own run, processor times, and the service's peak resident memory above its idle size
during the scans (VmHWM, reset before each scan through /proc/<pid>/clear_refs). Last, unless
--baseline-every is 0, it compares the keyword matcher with counting each keyword separately over
the normalised texts of every n-th file. The service is ended before the script returns. Linux
only (it reads /proc).

With --wine, the programs are the Windows build's (--build build-win: morvane-local-plugin.exe and
bench/scan_floor.exe, bench/keyword_count_baseline.exe) run under Wine, and they get the library
as the Windows path Z:\\...; start Wine first (source scripts/windows-wine.sh; wine_up), so that
no run pays for starting Wine's own processes.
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
WINE64 = "/usr/lib/wine/wine64"


class Programs:
    """Where the programs are and how they are started: directly, or under Wine."""

    def __init__(self, build, binary, wine):
        self.wine = wine
        suffix = ".exe" if wine else ""
        self.service = binary or os.path.join(build, "morvane-local-plugin" + suffix)
        self.floor = os.path.join(build, "bench", "scan_floor" + suffix)
        self.baseline = os.path.join(build, "bench", "keyword_count_baseline" + suffix)

    def command(self, program, *arguments):
        return ([WINE64] if self.wine else []) + [program] + [str(a) for a in arguments]

    def folder(self, folder):
        """The library as the programs name it: under Wine, the Unix root is drive Z:."""
        return "Z:" + folder.replace("/", "\\") if self.wine else folder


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
    def __init__(self, command):
        self.port = free_port()
        self.process = subprocess.Popen(command + [str(self.port)], stdin=subprocess.DEVNULL,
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


def run_floor(floor, folder, threads=1):
    out = subprocess.run(floor + [folder, "1", str(threads)], check=True, capture_output=True,
                         text=True)
    return json.loads(out.stdout.splitlines()[0])


def library_files(folder):
    return [os.path.join(d, f) for d, _, names in os.walk(folder) for f in names]


def drop_from_page_cache(paths):
    """Asks the kernel to forget the cached pages of each file (clean pages only: the library is
    written long before)."""
    for path in paths:
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        except OSError:
            continue
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


def describe(times):
    return "best %.3f s, median %.3f s" % (min(times), statistics.median(times))


def measure(mode, service, floor, folder, files, runs, thread_counts, everything):
    """One mode's runs: per run a scan, the single-thread floor and the parallel floors."""
    def prepare():
        if mode == "cold":
            drop_from_page_cache(everything)

    if mode == "warm":
        run_floor(floor, folder, max(thread_counts))  # fills the page cache
    scans, scan_cpu, singles, single_cpu = [], [], [], []
    parallels, best_threads, peaks = [], [], []
    for run in range(runs):
        prepare()
        single = run_floor(floor, folder, 1)
        parallel = None
        for threads in thread_counts:
            prepare()
            candidate = run_floor(floor, folder, threads)
            if parallel is None or candidate["seconds"] < parallel["seconds"]:
                parallel = candidate
        prepare()
        service.reset_peak_memory()
        cpu_before = processor_seconds(service.process.pid)
        seconds, answer = service.scan(folder)
        scan_cpu.append(processor_seconds(service.process.pid) - cpu_before)
        peaks.append(proc_status(service.process.pid, "VmHWM"))
        if answer["count"] != files:
            sys.exit("the scan gave %d rows, the floor read %d files" % (answer["count"], files))
        scans.append(seconds)
        singles.append(single["seconds"])
        single_cpu.append(single["cpu_seconds"])
        parallels.append(parallel["seconds"])
        best_threads.append(parallel["threads"])
        print("%s run %d  scan %.3f s (processor %.2f s), floor %.3f s, parallel floor %.3f s "
              "(%d threads): scan/floor %.2f, scan/parallel %.2f" % (
                  mode, run + 1, seconds, scan_cpu[-1], single["seconds"], parallel["seconds"],
                  parallel["threads"], seconds / single["seconds"], seconds / parallel["seconds"]))
    return {"scan": scans, "scan_cpu": scan_cpu, "floor": singles, "floor_cpu": single_cpu,
            "parallel": parallels, "threads": best_threads, "peaks": peaks}


def report(mode, result, files):
    scans, singles, parallels = result["scan"], result["floor"], result["parallel"]
    paired_single = [s / f for s, f in zip(scans, singles)]
    paired_parallel = [s / p for s, p in zip(scans, parallels)]
    print("%s" % mode)
    print("  scan            %s (%.0f us per file)" % (describe(scans), min(scans) / files * 1e6))
    print("  floor, 1 thread %s" % describe(singles))
    print("  parallel floor  %s (threads of the best: %s)" % (
        describe(parallels), ",".join(str(t) for t in result["threads"])))
    print("  scan/floor      median of the runs %.2f, best %.2f" % (
        statistics.median(paired_single), min(paired_single)))
    print("  scan/parallel   median of the runs %.2f, best %.2f" % (
        statistics.median(paired_parallel), min(paired_parallel)))
    print("  processor       scan %s, floor %s" % (describe(result["scan_cpu"]),
                                                   describe(result["floor_cpu"])))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("library", help="the folder to scan (bench/generate_library.py writes one)")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    parser.add_argument("--binary", help="the service to scan with (default: <build>/morvane-local-plugin)")
    parser.add_argument("--runs", type=int, default=5, help="runs of each mode")
    parser.add_argument("--modes", default="warm,cold", help="warm, cold or both (warm,cold)")
    parser.add_argument("--threads", default="4,16",
                        help="thread counts of the parallel floor; the best of them counts")
    parser.add_argument("--wine", action="store_true",
                        help="run the Windows build's programs (in --build) under Wine")
    parser.add_argument("--baseline-every", type=int, default=10,
                        help="compare with separate keyword counts on every n-th file; 0: skip")
    args = parser.parse_args()
    folder = os.path.abspath(args.library)
    modes = [m for m in args.modes.split(",") if m]
    if not modes or any(m not in ("warm", "cold") for m in modes):
        sys.exit("--modes takes warm, cold or warm,cold")
    thread_counts = [int(t) for t in args.threads.split(",") if t]
    programs = Programs(args.build, args.binary, args.wine)
    for program in (programs.service, programs.floor) + (
            (programs.baseline,) if args.baseline_every else ()):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: build it first (see the README, section Benchmark)" % program)
    if args.wine and not os.access(WINE64, os.X_OK):
        sys.exit("missing %s: scripts/windows-deps.sh installs Wine" % WINE64)
    floor = programs.command(programs.floor)
    their_folder = programs.folder(folder)

    everything = library_files(folder)
    first = run_floor(floor, their_folder)
    files, sampled = first["files"], first["bytes"]
    print("library   %s: %d files, %.2f GB; a scan reads %d of them, %d bytes (%.1f MB)" % (
        folder, len(everything), sum(os.path.getsize(p) for p in everything) / 1e9, files,
        sampled, sampled / 1e6))

    service = Service(programs.command(programs.service))
    results = {}
    try:
        idle = proc_status(service.process.pid, "VmRSS")
        for mode in modes:
            results[mode] = measure(mode, service, floor, their_folder, files, args.runs,
                                    thread_counts, everything)
    finally:
        service.stop()

    for mode in modes:
        report(mode, results[mode], files)
    peak = max(max(r["peaks"]) for r in results.values())
    print("memory    idle %.1f MB, peak during the scans %.1f MB, %.1f MB above idle" % (
        idle / 1e6, peak / 1e6, (peak - idle) / 1e6))

    if args.baseline_every:
        out = subprocess.run(programs.command(programs.baseline, their_folder, args.baseline_every),
                             check=True, capture_output=True, text=True)
        counts = json.loads(out.stdout)
        separately = counts["separately_seconds"] / counts["files"]
        matcher = counts["matcher_seconds"] / counts["files"]
        print("keywords  every %d-th file (%d): counted separately %.0f us per file, matcher %.0f us"
              " per file: %.0fx" % (args.baseline_every, counts["files"], separately * 1e6,
                                    matcher * 1e6, counts["ratio"]))


if __name__ == "__main__":
    main()
