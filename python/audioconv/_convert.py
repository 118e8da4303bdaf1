"""File to file conversion with progress and a clean Ctrl-C."""

import signal
import threading

from ._errors import CANCELLED, check, error_for, last_reason
from ._library import ProgressFunction, library
from ._options import encode_path, make_options


class _Interrupts:
    """While converting on the main thread, turns SIGINT into a request to
    cancel that the progress callback passes on to the library; the
    KeyboardInterrupt is raised once the library has cleaned up."""

    def __init__(self):
        self.requested = False
        self._previous = None

    def _handler(self, signum, frame):
        self.requested = True

    def __enter__(self):
        if threading.current_thread() is threading.main_thread():
            previous = signal.getsignal(signal.SIGINT)
            # Only a Python-level default is replaced; an ignored SIGINT
            # stays ignored.
            if previous is signal.default_int_handler:
                signal.signal(signal.SIGINT, self._handler)
                self._previous = previous
        return self

    def __exit__(self, *exception):
        if self._previous is not None:
            signal.signal(signal.SIGINT, self._previous)


def convert(
    src,
    dst,
    format=None,
    writer=None,
    rate=None,
    channels=None,
    threads=None,
    progress=None,
    quantizer=None,
):
    """Converts the file `src` to `dst`, as `audioconv src dst` does with the
    same options. `progress(done, total)` is called with frame counts at
    least every quarter second; an exception it raises cancels the
    conversion and is raised here. Ctrl-C cancels and raises
    KeyboardInterrupt. On any failure or cancel nothing is left at `dst` and
    an existing file there is kept."""
    source = encode_path(src)
    target = encode_path(dst)
    options = make_options(
        format=format, writer=writer, rate=rate, channels=channels, quantizer=quantizer, threads=threads
    )
    raised = []

    with _Interrupts() as interrupts:

        def report(user, done, total):
            if interrupts.requested or raised:
                return 1
            if progress is not None:
                try:
                    progress(done, total)
                except BaseException as exception:  # passed on after cleanup
                    raised.append(exception)
                    return 1
            return 1 if interrupts.requested else 0

        options.progress = ProgressFunction(report)
        code = library().audioConvert(source, target, options)
        reason = last_reason() if code < 0 else ""
    if raised:
        raise raised[0]
    if interrupts.requested:
        if code == CANCELLED or code >= 0:
            raise KeyboardInterrupt
    if code < 0:
        raise error_for(code, reason)
    return check(code)
