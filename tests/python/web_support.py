"""hifus-web started for a test on a port the system picks, and stopped by its
PID; the program hifus run in a scratch folder for the values to compare."""

import csv
import http.client
import io
import json
import os
import selectors
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from support import BINARY

WEB = os.environ["HIFUS_WEB_BINARY"]


class Server:
    def __init__(self, *arguments):
        self.process = subprocess.Popen([WEB, "--port", "0", *arguments], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        line = self._first_line(timeout=30)
        prefix = "hifus-web: serving http://127.0.0.1:"
        if not line.startswith(prefix):
            self.stop()
            raise RuntimeError(f"hifus-web did not start: {line!r} {self.process.stderr.read()}")
        self.port = int(line[len(prefix):].split("/")[0])
        self.url = f"http://127.0.0.1:{self.port}/"

    def _first_line(self, timeout):
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            if not selector.select(timeout):
                return ""
        return self.process.stdout.readline()

    def request(self, method, path, body=None, headers=None, host=None):
        """(status, headers as a dict, body bytes)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            connection.putheader("Host", host or f"127.0.0.1:{self.port}")
            for name, value in (headers or {}).items():
                connection.putheader(name, value)
            if body is not None:
                connection.putheader("Content-Length", str(len(body)))
            connection.endheaders(body)
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def get_json(self, path, **options):
        status, headers, body = self.request("GET", path, **options)
        return status, headers, json.loads(body)

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmRSS")

    def stop(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


RUN_FILES = ("XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT", "hifus-summary.csv")


def program_run(line, masses):
    """hifus --masses `masses` on `line` in a scratch folder: the finished
    process, its summary row {column: text} (None when it wrote none) and the
    bytes of its files."""
    with tempfile.TemporaryDirectory(prefix="hifus-web-") as folder:
        done = subprocess.run([BINARY, "--masses", masses], input=line + "\n", capture_output=True, text=True,
                              cwd=folder, timeout=600)
        path = os.path.join(folder, "hifus-summary.csv")
        row = None
        if os.path.exists(path):
            with open(path, newline="") as file:
                row = next(csv.DictReader(io.StringIO(file.read())))
        files = {name: Path(folder, name).read_bytes()
                 for name in RUN_FILES if os.path.exists(os.path.join(folder, name))}
        return done, row, files


def wait_until(predicate, timeout, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()
