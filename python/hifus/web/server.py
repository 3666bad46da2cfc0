"""hifus-web: the page and its JSON API served on this machine by waitress."""

import argparse
import ipaddress
import os
import sys
import threading
import webbrowser

from . import app as web_app

LOOPBACK_NAMES = {"localhost", "127.0.0.1", "::1"}
BODY_WRAPPING = 64 * 1024


def _is_loopback(host):
    if host.lower() in LOOPBACK_NAMES:
        return True
    try:
        return ipaddress.ip_address(host.strip("[]")).is_loopback
    except ValueError:
        return False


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
    arguments = parser.parse_args(argv)
    if not 0 <= arguments.port <= 65535:
        parser.error(f"--port {arguments.port} is not a TCP port")
    if arguments.workers is not None and arguments.workers < 1:
        parser.error("--workers must be at least 1")
    if not 0 <= arguments.wait <= 60:
        parser.error("--wait must be between 0 and 60 seconds")
    if arguments.max_upload < 1:
        parser.error("--max-upload must be at least 1")
    return arguments


def main(argv=None):
    arguments = parse_arguments(sys.argv[1:] if argv is None else argv)
    import waitress  # here, so that --help works without it

    if not _is_loopback(arguments.host):
        print(f"hifus-web: warning: listening on {arguments.host}: anyone who can reach this address can use "
              f"the page, which has no authentication", file=sys.stderr)
    application = web_app.Application(host=arguments.host, port=arguments.port, workers=arguments.workers,
                                      upload_limit=arguments.max_upload, allowed_hosts=arguments.allow_host,
                                      wait_seconds=arguments.wait)
    if not application.has_plotly:
        print("hifus-web: warning: plotly.js not found (Debian package python3-plotly, or HIFUS_PLOTLY_JS=FILE): "
              "the page shows numbers without plots", file=sys.stderr)
    # Bodies stay in memory (inbuf_overflow above the cap); waitress refuses
    # one beyond the cap plus room for a JSON wrapping before reading it,
    # hifus-web refuses an upload beyond the cap itself.
    body_limit = arguments.max_upload + BODY_WRAPPING
    server = waitress.create_server(
        application, host=arguments.host, port=arguments.port,
        threads=application.workers * 2 + 2, connection_limit=64, channel_timeout=30,
        max_request_body_size=body_limit, inbuf_overflow=body_limit + 1,
        ident="hifus-web", expose_tracebacks=False)
    application.port = int(server.effective_port)
    host = arguments.host if ":" not in arguments.host else f"[{arguments.host}]"
    url = f"http://{host}:{server.effective_port}/"
    print(f"hifus-web: serving {url} (Ctrl-C stops)", flush=True)
    if arguments.open:
        threading.Timer(0.5, webbrowser.open, [url]).start()
    try:
        server.run()
    except KeyboardInterrupt:
        pass
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
