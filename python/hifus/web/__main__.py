import sys

from .server import main

if __name__ == "__main__":  # the computations' processes import this file again
    sys.exit(main())
