#!/usr/bin/env python3
"""Load study of hifus-web: hostile requests inside its caps, in parallel with
ordinary ones, and how long the ordinary ones wait.

    bench/web-load.py build/hifus-web [--seconds 60]

Starts its own server on a free port (stopped by its PID at the end) and, for
the given time, keeps up at once:
  - 64 slow connections, each sending one header line every 5 s (and opened
    again when the server closes them);
  - /api/cc with ranges of 10^8 and 10^600 energies (refused at once);
  - /api/cc at the largest work the server takes (12 levels of 154Sm), and one
    beyond it by partial waves (238U + 238U at 1500 MeV), in a loop;
  - /api/fit with a point at 10 000 MeV, four at a time;
while a client asks /api/info and a run of 16O+208Pb every half second.
Prints the ordinary requests' latencies (median, 95th percentile, largest),
the status counts of the hostile ones, and the resident memory of the server
and of the whole process tree at its largest. Timings depend on the machine:
this is a study for bench/, not a test.
"""

import argparse
import concurrent.futures
import http.client
import json
import os
import signal
import socket
import statistics
import subprocess
import threading
import time


def start(web):
    process = subprocess.Popen([web, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    prefix = "hifus-web: serving http://127.0.0.1:"
    if not line.startswith(prefix):
        process.kill()
        raise SystemExit(f"hifus-web did not start: {line!r}")
    return process, int(line[len(prefix):].split("/")[0])


def request(port, method, path, body=None, timeout=600):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        headers = {"Content-Type": "application/json"} if body is not None else {}
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        response.read()
        return response.status
    finally:
        connection.close()


def rss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def tree(pid):
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                pass
    found, frontier = [pid], {pid}
    while frontier:
        frontier = {p for p, parent in parents.items() if parent in frontier}
        found += frontier
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("web")
    parser.add_argument("--seconds", type=float, default=60)
    options = parser.parse_args()
    process, port = start(options.web)
    stop = threading.Event()
    counts, lock = {}, threading.Lock()

    def count(name, status):
        with lock:
            counts.setdefault(name, {}).setdefault(status, 0)
            counts[name][status] += 1

    def slow_loris():
        sockets = []
        while not stop.is_set():
            while len(sockets) < 64:
                try:
                    connection = socket.create_connection(("127.0.0.1", port), timeout=5)
                    connection.sendall(b"GET /api/info HTTP/1.1\r\n")
                    sockets.append(connection)
                except OSError:
                    break
            kept = []
            for connection in sockets:
                try:
                    connection.sendall(b"X-Slow: 1\r\n")
                    kept.append(connection)
                except OSError:
                    count("slow connection closed by the server", "closed")
                    connection.close()
            sockets = kept
            stop.wait(5)
        for connection in sockets:
            connection.close()

    hostile = {
        "cc 10^8 energies": json.dumps({"reaction": "16O + 154Sm", "energies": {"min": 1, "max": 100000001, "step": 1}}),
        "cc 10^600 energies": json.dumps({"reaction": "16O + 154Sm", "energies": {"min": 1, "max": 1e300, "step": 1e-300}}),
        "cc 12 levels": json.dumps({"reaction": "16O + 154Sm", "energies": {"min": 50, "max": 70, "step": 2},
                                    "target": {"radius": 1.2, "rotation": {"e2": 0.082, "beta2": 0.34, "levels": 12}}}),
        "cc 238U+238U 1500 MeV": json.dumps({"reaction": "238U + 238U", "energies": {"min": 1500, "max": 1509, "step": 1},
                                             "numerics": {"j_max": 1000, "r_max": 500, "dr": 0.025}}),
    }
    fit = json.dumps({"reaction": "16O+144Sm", "data": "60 1 0.1\n62 10 1\n64 60 6\n10000 1000 100\n", "free": ["dB"]})

    def loop(name, method, path, body=None):
        while not stop.is_set():
            try:
                count(name, request(port, method, path, body))
            except OSError as error:
                count(name, type(error).__name__)

    latencies = []

    def ordinary():
        paths = ("/api/info", "/api/run?reaction=16O%2B208Pb")
        k = 0
        while not stop.is_set():
            started = time.monotonic()
            try:
                status = request(port, "GET", paths[k % 2], timeout=120)
            except OSError as error:
                status = type(error).__name__
            latencies.append(time.monotonic() - started)
            count("ordinary", status)
            k += 1
            stop.wait(0.5)

    largest = [0, 0]

    def memory():
        while not stop.is_set():
            largest[0] = max(largest[0], rss_kib([process.pid]))
            largest[1] = max(largest[1], rss_kib(tree(process.pid)))
            stop.wait(0.5)

    jobs = [slow_loris, ordinary, memory]
    jobs += [lambda name=name, body=body: loop(name, "POST", "/api/cc", body) for name, body in hostile.items()]
    jobs += [lambda: loop("fit with a point at 10 000 MeV", "POST", "/api/fit", fit)] * 4
    with concurrent.futures.ThreadPoolExecutor(len(jobs)) as pool:
        futures = [pool.submit(job) for job in jobs]
        time.sleep(options.seconds)
        stop.set()
        for future in futures:
            future.result()
    os.kill(process.pid, signal.SIGTERM)
    process.wait(timeout=30)

    ordered = sorted(latencies)
    print(f"ordinary requests: {len(ordered)}, median {statistics.median(ordered):.3f} s, "
          f"95th percentile {ordered[int(0.95 * (len(ordered) - 1))]:.3f} s, largest {ordered[-1]:.3f} s")
    for name, statuses in sorted(counts.items()):
        print(f"{name}: " + ", ".join(f"{status}: {n}" for status, n in sorted(statuses.items(), key=str)))
    print(f"largest resident memory: server {largest[0] / 1024:.0f} MiB, with its computations "
          f"{largest[1] / 1024:.0f} MiB")


if __name__ == "__main__":
    main()
