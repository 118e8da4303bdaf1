"""The exceptions raised for the library's failure codes."""

import ctypes

from ._library import library, missing_reason

INVALID_PARAMETER = 0x80040201 - (1 << 32)
CANCELLED = 0x80040211 - (1 << 32)


def _signed(code):
    code &= 0xFFFFFFFF
    return code - (1 << 32) if code & 0x80000000 else code


class Error(Exception):
    """A failure of the library: `code` is its result code (unsigned, as
    0x80040203), `message` the code's fixed text and `reason` the library's
    explanation of this failure (maybe empty)."""

    def __init__(self, code, message=None, reason=""):
        self.code = _signed(code) & 0xFFFFFFFF
        self.message = message if message is not None else _message(code)
        self.reason = reason or ""
        text = "%s (0x%08X)" % (self.message, self.code)
        if self.reason.startswith(text):
            text = self.reason  # the library's reason already names the code
        elif self.reason:
            text += ": " + self.reason
        super().__init__(text)


class InvalidArgument(Error, ValueError):
    """An argument the library (or this package) cannot use."""


class UnsupportedFormat(Error):
    """The file, its data or the requested output is of a kind that no reader
    or writer handles."""


class CorruptFile(Error):
    """The file is damaged or not what its name and first bytes promise."""


class Cancelled(Error):
    """The conversion was cancelled from its progress callback."""


_KINDS = {
    0x80040201: InvalidArgument,
    0x80040208: UnsupportedFormat,
    0x80040209: UnsupportedFormat,
    0x8004020A: UnsupportedFormat,
    0x8004020B: UnsupportedFormat,
    0x8004020C: CorruptFile,
    0x8004020D: CorruptFile,
    0x8004020E: CorruptFile,
    0x80040211: Cancelled,
}


def _decode(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def _message(code):
    buffer = ctypes.create_string_buffer(256)
    library().audioGetErrorMsg(_signed(code), buffer, len(buffer))
    return _decode(buffer.value)


def last_reason():
    """Why the last call on this thread failed, or ""."""
    missing = missing_reason()
    if missing:
        return missing
    buffer = ctypes.create_string_buffer(1024)
    library().audioGetLastReason(buffer, len(buffer))
    return _decode(buffer.value)


def error_for(code, reason=None):
    """The exception for a failure code; the reason is the library's own for
    the last call on this thread unless given."""
    code = _signed(code)
    if reason is None:
        reason = last_reason()
    kind = _KINDS.get(code & 0xFFFFFFFF, Error)
    return kind(code, reason=reason)


def check(code):
    """Returns a success code unchanged; raises the failure's exception."""
    if code < 0:
        raise error_for(code)
    return code
