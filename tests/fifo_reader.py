"""A reader of a FIFO made at an output name, for the tests of every program that must write such a
target in place and never rename over it."""

import os
import threading


def read_fifo(path):
    """Makes a FIFO at `path` and reads it whole in a thread: ([the bytes], finish). Both ends are opened here,
    before the program under test runs; the reader sees the end only when finish() closes the writing end held
    here, even if the name was replaced meanwhile, so that the thread ends whatever the program did."""
    os.mkfifo(path)
    read_end = os.open(path, os.O_RDONLY | os.O_NONBLOCK)  # without O_NONBLOCK it would wait for a writer
    keeper = os.open(path, os.O_WRONLY)
    os.set_blocking(read_end, True)
    received = []

    def read():
        with os.fdopen(read_end, "rb") as stream:
            received.append(stream.read())

    reader = threading.Thread(target=read)
    reader.start()

    def finish():
        os.close(keeper)
        reader.join()

    return received, finish
