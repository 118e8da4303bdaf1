"""Arguments turned into the library's forms: paths and option records."""

import ctypes
import operator
import os
import sys

from ._errors import InvalidArgument
from ._library import AudioOptions, ProgressFunction


def encode_path(path):
    """The bytes of a path as the library takes them: UTF-8 on Windows, the
    file system's own bytes elsewhere (so any name os.listdir gives works).
    Accepts str, bytes and os.PathLike."""
    try:
        path = os.fspath(path)
    except TypeError:
        raise TypeError(
            "a path must be str, bytes or os.PathLike, not %s" % type(path).__name__
        ) from None
    if isinstance(path, str):
        path = path.encode("utf-8", "surrogatepass") if sys.platform == "win32" else os.fsencode(path)
    if not path or b"\0" in path:
        raise InvalidArgument(0x80040201, reason="empty path or a path with a NUL byte: %r" % path)
    return path


def _text(value, what):
    if value is None:
        return None
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("utf-8")
    raise TypeError("%s must be str or bytes, not %s" % (what, type(value).__name__))


def _count(value, what, default):
    if value is None:
        return default
    try:
        value = operator.index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (what, type(value).__name__)) from None
    if value <= 0 or value > 0x7FFFFFFF:
        raise InvalidArgument(0x80040201, reason="%s must be positive, not %d" % (what, value))
    return value


def _allowed_cores():
    """The cores this process may run on (taskset, a cpuset), where the
    system tells; 0 (all the machine's) elsewhere. A library that counted
    the machine's cores would start threads that only take turns."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return 0


def make_options(
    format=None, writer=None, rate=None, channels=None, quantizer=None, threads=None
):
    """An AudioOptions record; None everywhere means the library's default.
    The strings are kept alive by the record's own fields (ctypes keeps the
    bytes objects referenced)."""
    options = AudioOptions()
    options.size = ctypes.sizeof(AudioOptions)
    options.format = _text(format, "format")
    options.writer = _text(writer, "writer")
    options.rate = _count(rate, "rate", 0)
    options.channels = _count(channels, "channels", 0)
    if quantizer is None:
        options.quantizer = -1
    else:
        options.quantizer = operator.index(quantizer)
    options.threads = _count(threads, "threads", 0) or _allowed_cores()
    options.progress = ProgressFunction()
    options.user = None
    return options
