"""hifus-web: the page and its JSON API served on this machine by waitress."""

import argparse
import errno
import ipaddress
import os
import resource
import signal
import sys
import threading
import time
import webbrowser

from . import app as web_app

LOOPBACK_NAMES = {"localhost", "127.0.0.1", "::1"}
BODY_WRAPPING = 64 * 1024

# Slow clients. A request must arrive whole (request line, headers and body)
# within REQUEST_SECONDS of its first byte, whatever it trickles; a connection
# that sends nothing is closed after IDLE_SECONDS. The guard looks every
# CHECK_SECONDS. Up to CONNECTIONS are open at once (when the system's file
# limit allows), so that 64 held connections leave room for everyone else;
# past three quarters of that, a request that has been arriving for more than
# CROWDED_SECONDS is closed too.
REQUEST_SECONDS = 10
IDLE_SECONDS = 15
CHECK_SECONDS = 1
CONNECTIONS = 512
CROWDED_SECONDS = 2


def _is_loopback(host):
    if host.lower() in LOOPBACK_NAMES:
        return True
    try:
        address = ipaddress.ip_address(host.strip("[]"))
    except ValueError:
        return False
    return address.is_loopback or (address.version == 6 and address.ipv4_mapped is not None
                                   and address.ipv4_mapped.is_loopback)


def _bind_address(host):
    """The address to listen on: an IPv4-mapped IPv6 address (::ffff:127.0.0.1)
    is its IPv4 address, since a socket cannot be bound to the mapped form."""
    try:
        address = ipaddress.ip_address(host.strip("[]"))
    except ValueError:
        return host
    if address.version == 6 and address.ipv4_mapped is not None:
        return str(address.ipv4_mapped)
    return host.strip("[]") if address.version == 6 else host


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="hifus-web",
        description="A page on this machine over the hifus Python module: type a reaction, see its barrier, "
                    "Q-value, cross sections, barrier distribution and potentials, overlay measured data. "
                    "The API answers JSON under /api/ (run, download, data, cc, fit, info).")
    parser.add_argument("--port", type=int, default=8470, help="TCP port (default 8470; 0 picks a free one)")
    parser.add_argument("--host", default="127.0.0.1",
                        help="address to bind (default 127.0.0.1; anything else is reachable from the network "
                             "and the page has no authentication)")
    parser.add_argument("--open", action="store_true", help="open the page in the default browser")
    parser.add_argument("--workers", type=int, default=None,
                        help="computations at a time (default: one per core); more are refused with 503")
    parser.add_argument("--wait", type=float, default=1.0, metavar="SECONDS",
                        help="how long a computation may wait for a free core before it is refused with 503 "
                             "(default 1; 0 refuses at once)")
    parser.add_argument("--max-upload", type=int, default=web_app.DEFAULT_UPLOAD_LIMIT, metavar="BYTES",
                        help=f"largest uploaded table (default {web_app.DEFAULT_UPLOAD_LIMIT})")
    parser.add_argument("--allow-host", action="append", default=[], metavar="NAME",
                        help="another name the page may be reached by (the Host header must name the bound "
                             "address, localhost or one of these)")
    parser.add_argument("--time-limit", type=float, default=web_app.DEFAULT_TIME_LIMIT, metavar="SECONDS",
                        help="longest a coupled-channels calculation or a fit may run; it is then stopped "
                             f"(default {web_app.DEFAULT_TIME_LIMIT:g})")
    parser.add_argument("--request-timeout", type=float, default=REQUEST_SECONDS, metavar="SECONDS",
                        help="a request must arrive whole within this time of its first byte, or its "
                             f"connection is closed (default {REQUEST_SECONDS})")
    arguments = parser.parse_args(argv)
    if not 0 <= arguments.port <= 65535:
        parser.error(f"--port {arguments.port} is not a TCP port")
    if arguments.workers is not None and arguments.workers < 1:
        parser.error("--workers must be at least 1")
    if not 0 <= arguments.wait <= 60:
        parser.error("--wait must be between 0 and 60 seconds")
    if arguments.max_upload < 1:
        parser.error("--max-upload must be at least 1")
    if not 0.5 <= arguments.time_limit <= 3600:
        parser.error("--time-limit must be between 0.5 and 3600 seconds")
    if not 1 <= arguments.request_timeout <= 600:
        parser.error("--request-timeout must be between 1 and 600 seconds")
    return arguments


def _connection_limit():
    """CONNECTIONS, or fewer when the process may not open that many files
    (the soft limit is raised to the hard one first)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = CONNECTIONS + 64  # the server's own files: sockets, pipes to workers, the page's files
    if soft != resource.RLIM_INFINITY and soft < wanted:
        new = wanted if hard == resource.RLIM_INFINITY else min(wanted, hard)
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (new, hard))
            soft = new
        except (ValueError, OSError):
            pass
    if soft == resource.RLIM_INFINITY:
        return CONNECTIONS
    return max(16, min(CONNECTIONS, soft - 64))


def _guard_slow_requests(server, request_seconds):
    """Closes connections whose request has been arriving for longer than
    request_seconds (a client that sends a header line every few seconds is
    never idle, so waitress's idle timeout alone would keep it forever)."""
    from waitress.channel import HTTPChannel
    from waitress.parser import HTTPRequestParser
    from waitress.server import BaseWSGIServer

    class TimedParser(HTTPRequestParser):
        def __init__(self, adj):
            super().__init__(adj)
            self.first_byte = time.monotonic()

    class TimedChannel(HTTPChannel):
        parser_class = TimedParser

    servers = [server] if isinstance(server, BaseWSGIServer) else \
        [item for item in list(server.map.values()) if isinstance(item, BaseWSGIServer)]
    for listener in servers:
        listener.channel_class = TimedChannel
        waitress_maintenance = listener.maintenance

        def maintenance(now, listener=listener, waitress_maintenance=waitress_maintenance):
            waitress_maintenance(now)
            channels = list(listener.active_channels.values())
            crowded = len(listener._map) > 3 * listener.adj.connection_limit // 4
            cutoff = time.monotonic() - (min(request_seconds, CROWDED_SECONDS) if crowded else request_seconds)
            for channel in channels:
                request = channel.request
                if request is not None and not request.completed and not channel.requests \
                        and getattr(request, "first_byte", cutoff) < cutoff:
                    channel.will_close = True
        listener.maintenance = maintenance
    return servers



def main(argv=None):
    arguments = parse_arguments(sys.argv[1:] if argv is None else argv)
    import waitress  # here, so that --help works without it

    host = _bind_address(arguments.host)
    if not _is_loopback(host):
        print(f"hifus-web: warning: listening on {host}: anyone who can reach this address can use "
              f"the page, which has no authentication", file=sys.stderr)
    try:
        application = web_app.Application(host=host, port=arguments.port, workers=arguments.workers,
                                          upload_limit=arguments.max_upload,
                                          allowed_hosts=arguments.allow_host + [arguments.host.strip("[]")],
                                          wait_seconds=arguments.wait, time_limit=arguments.time_limit)
    except web_app.StartError as error:
        print(f"hifus-web: cannot start: {error}", file=sys.stderr)
        return 1
    if not application.has_plotly:
        print("hifus-web: warning: plotly.js not found (Debian package python3-plotly, or HIFUS_PLOTLY_JS=FILE): "
              "the page shows numbers without plots", file=sys.stderr)
    # Bodies stay in memory (inbuf_overflow above the cap); waitress refuses
    # one beyond the cap plus room for a JSON wrapping before reading it,
    # hifus-web refuses an upload beyond the cap itself.
    body_limit = arguments.max_upload + BODY_WRAPPING
    try:
        server = waitress.create_server(
            application, host=host, port=arguments.port,
            threads=application.workers * 2 + 2, connection_limit=_connection_limit(),
            channel_timeout=IDLE_SECONDS, cleanup_interval=CHECK_SECONDS, asyncore_use_poll=True,
            max_request_body_size=body_limit, inbuf_overflow=body_limit + 1,
            ident="hifus-web", expose_tracebacks=False)
    except OSError as error:
        hint = {errno.EADDRINUSE: " (another program has it: choose another --port, or --port 0 for a free one)",
                errno.EACCES: " (ports below 1024 need privileges: choose another --port)",
                errno.EADDRNOTAVAIL: " (not an address of this machine)"}.get(error.errno, "")
        print(f"hifus-web: cannot listen on {host} port {arguments.port}: {error.strerror or error}{hint}",
              file=sys.stderr)
        return 1
    except ValueError as error:  # waitress: a host name that does not resolve
        print(f"hifus-web: cannot listen on {host!r}: {error}", file=sys.stderr)
        return 1
    _guard_slow_requests(server, arguments.request_timeout)
    port = int(server.effective_port) if hasattr(server, "effective_port") else int(server.effective_listen[0][1])
    application.port = port
    shown = host if ":" not in host else f"[{host}]"
    url = f"http://{shown}:{port}/"
    print(f"hifus-web: serving {url} (Ctrl-C stops)", flush=True)
    if arguments.open:
        threading.Timer(0.5, webbrowser.open, [url]).start()

    def stop(number, frame):
        # SIGTERM or SIGHUP: the computations' processes are the fork server's children, not
        # this process's, and would run on to their end; they are stopped first.
        application.close()
        raise SystemExit(0)
    for number in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(number) != signal.SIG_IGN:
            signal.signal(number, stop)
    try:
        server.run()
    except KeyboardInterrupt:
        pass
    finally:
        server.close()
        application.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
