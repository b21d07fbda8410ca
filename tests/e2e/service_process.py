"""Starts the real service binary on a free port and talks HTTP to it.

MORVANE_BINARY names the program under test. MORVANE_RUNNER, when set, is a command (split on
spaces) put in front of it, as the Windows build does to run the .exe under Wine.
"""

import http.client
import json
import os
import random
import shlex
import socket
import subprocess
import time

BANNER_LINES = 3


def binary_command(binary=None):
    binary = binary or os.environ["MORVANE_BINARY"]
    runner = shlex.split(os.environ.get("MORVANE_RUNNER", ""))
    return runner + [binary]


def ports_the_system_hands_out():
    """The range from which Linux gives a port to a socket bound to port 0 and to an outgoing
    connection."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
            low, high = (int(word) for word in ports.read().split())
    except (OSError, ValueError):
        low, high = 32768, 60999
    return range(low, high + 1)


PORTS_TO_CHOOSE = [port for port in range(10000, 65536)
                   if port not in ports_the_system_hands_out()]
ports_chosen = set()


def free_port():
    """A port free now for a service to listen on. It lies outside the range the system hands
    out: a port from that range, once released, may be given to the next socket bound to port 0
    or to the next outgoing connection of any test running beside this one (the package server
    then answered in the service's place). It is also never one this process chose before."""
    while True:
        port = random.choice(PORTS_TO_CHOOSE)
        if port in ports_chosen:
            continue
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                continue
        ports_chosen.add(port)
        return port


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # name (lower case) -> value
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8"))


class ServiceProcess:
    """The service running on 127.0.0.1:<port>; use as a context manager.

    args: command-line arguments (default: the port). env: extra environment variables; a value
    of None removes the variable. cwd: the working folder of the service. open_file_limits:
    (soft, hard) limits of open files the service starts with (POSIX). port_from_banner: the
    port is the one the banner names (for a service asked to listen on port 0). binary: the
    program to run instead of MORVANE_BINARY (a copy installed elsewhere).
    """

    def __init__(self, args=None, env=None, cwd=None, port=None, open_file_limits=None,
                 port_from_banner=False, binary=None):
        self.port = port or free_port()
        self.port_from_banner = port_from_banner
        self.args = [str(self.port)] if args is None else args
        self.env = dict(os.environ)
        for key, value in (env or {}).items():
            if value is None:
                self.env.pop(key, None)
            else:
                self.env[key] = value
        self.cwd = cwd
        self.open_file_limits = open_file_limits
        self.binary = binary
        self.process = None
        self.banner = b""
        self.early_errors = b""

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        preexec = None
        if self.open_file_limits:
            import resource
            limits = self.open_file_limits
            preexec = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, limits)  # noqa: E731
        lines = self.launch(binary_command(self.binary) + self.args, preexec)
        if self.port_from_banner:
            address = lines[0].decode("utf-8", "replace").strip().rsplit(":", 1)
            self.port = int(address[1]) if len(address) == 2 and address[1].isdigit() else 0
        self.wait_until_listening()

    def launch(self, command, preexec=None):
        """Starts the command and reads its banner lines. Under a runner (Wine), a start that the
        runner ended before the program ran is made once more, as scripts/wine-test-run.sh does
        for the unit tests; any other outcome stands."""
        lines = self.start_once(command, preexec)
        if self.ended_before_it_ran():
            note = "the runner ended %r (status %d) before it printed anything; started again" % (
                command, self.process.returncode)
            print(note)
            if os.environ.get("MORVANE_WINE_RETRY_LOG"):
                with open(os.environ["MORVANE_WINE_RETRY_LOG"], "a", encoding="utf-8") as log:
                    log.write(note + "\n")
            lines = self.start_once(command, preexec)
        return lines

    def start_once(self, command, preexec):
        self.process = subprocess.Popen(
            command, env=self.env, cwd=self.cwd, preexec_fn=preexec,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines = [self.process.stdout.readline() for _ in range(BANNER_LINES)]
        self.banner = b"".join(lines)
        self.early_errors = b""
        return lines

    def ended_before_it_ran(self):
        """Under a runner: the process ended with an error and did not print a byte. Its error
        output, read to tell, is kept for the report of a service that ended early."""
        if self.banner or not os.environ.get("MORVANE_RUNNER"):
            return False
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            return False
        self.early_errors = self.process.stderr.read()
        if status == 0 or self.early_errors:
            return False
        self.process.stdout.close()
        self.process.stderr.close()
        return True

    def wait_until_listening(self, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                errors = self.early_errors + self.process.stderr.read()
                raise AssertionError("service ended early (status %d, banner %r): %s" % (
                    self.process.returncode, self.banner, errors.decode()))
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("service did not listen on port %d" % self.port)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
        if self.process:
            self.process.wait()
            self.process.stdout.close()
            self.process.stderr.close()

    def request(self, method, target, headers=None, body=None, timeout=600):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request(method, target, body=body, headers=headers or {})
            response = connection.getresponse()
            payload = response.read()
            headers = {name.lower(): value for name, value in response.getheaders()}
            return Answer(response.status, headers, payload)
        finally:
            connection.close()

    def processor_seconds(self):
        """User and system time the service has used so far (Linux)."""
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_memory_kib(self):
        """The service's peak resident memory (Linux)."""
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def get(self, target, **kwargs):
        return self.request("GET", target, **kwargs)
