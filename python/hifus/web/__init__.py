"""hifus.web: a page on the user's own machine over this module (the program
hifus-web). hifus.web.app.Application is the WSGI application; main() serves
it with waitress."""

from .server import main

__all__ = ["main"]
