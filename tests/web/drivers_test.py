#!/usr/bin/env python3
"""What the browser drivers' shared base (tools/browser.py) promises about
its pipes, on real pipes: an answer is written whole even when a signal
comes while the write waits, and a read that gets nothing ends at its
deadline, saying what it waited for.

    drivers_test.py     prints "PASSED web.drivers" once every check held"""

import fcntl
import os
import signal
import sys
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from browser import read_before, write_all  # noqa: E402

F_GETPIPE_SZ = 1032


def waiting(read_fd):
    """How many bytes wait in the pipe."""
    return int.from_bytes(fcntl.ioctl(read_fd, termios.FIONREAD, b"\0" * 4), sys.byteorder)


def check_written_whole_through_a_signal():
    """Four pipes' worth in one call, with a signal sent to the writing
    thread while write(2) waits on the full pipe (as JavaScriptCore's
    signals reach WebKit's host): a single write stops there and says how
    much it wrote."""
    read_fd, write_fd = os.pipe()
    capacity = fcntl.fcntl(write_fd, F_GETPIPE_SZ)
    data = bytes(range(256)) * (4 * capacity // 256)
    writer = threading.get_ident()
    received = bytearray()
    trouble = []

    def read_all():
        try:
            deadline = time.monotonic() + 10
            while waiting(read_fd) < capacity:
                if time.monotonic() > deadline:
                    raise TimeoutError("the pipe never filled")
                time.sleep(0.001)
            # The pipe is full: the writer waits in write(2) for room.
            signal.pthread_kill(writer, signal.SIGUSR1)
            while chunk := read_before(read_fd, time.monotonic() + 10, "the rest of the written data"):
                received.extend(chunk)
        except Exception as error:  # noqa: BLE001 (said by the main thread)
            trouble.append(error)

    signalled = []
    previous = signal.signal(signal.SIGUSR1, lambda *unused: signalled.append(True))
    reader = threading.Thread(target=read_all)
    reader.start()
    try:
        write_all(write_fd, data)
    finally:
        os.close(write_fd)
        reader.join(30)
        os.close(read_fd)
        signal.signal(signal.SIGUSR1, previous)
    assert not reader.is_alive(), "the reader never saw the pipe's end"
    assert not trouble, f"reading: {trouble[0]}"
    assert signalled, "no signal came while the write waited"
    assert len(received) == len(data), f"the write stopped short: {len(received)} of {len(data)} bytes arrived"
    assert received == data, "the bytes arrived changed"
    print(f"{len(data)} bytes written whole through a signal while the pipe ({capacity} bytes) was full")


def check_read_ends_at_its_deadline():
    """A pipe that stays silent: read_before ends at its deadline (or at
    once, for one gone by) with what was waited for."""
    read_fd, write_fd = os.pipe()
    try:
        for wait in (0.2, -1):
            started = time.monotonic()
            try:
                read_before(read_fd, started + wait, "the answer to a question")
            except TimeoutError as error:
                assert "the answer to a question" in str(error), f"the time-out says {str(error)!r}"
            else:
                raise AssertionError("a read of a silent pipe returned")
            took = time.monotonic() - started
            assert max(wait, 0) <= took < max(wait, 0) + 5, f"a read with {wait} s left took {took:.2f} s"
        os.write(write_fd, b"answer")
        assert read_before(read_fd, time.monotonic() + 5, "an answer") == b"answer"
    finally:
        os.close(read_fd)
        os.close(write_fd)
    print("a read of a silent pipe ends at its deadline, saying what it waited for")


if __name__ == "__main__":
    check_written_whole_through_a_signal()
    check_read_ends_at_its_deadline()
    print("PASSED web.drivers")
