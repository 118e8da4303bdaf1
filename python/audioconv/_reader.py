"""A reader handle: opens a file, reports its format and tags, and reads
interleaved frames into NumPy arrays."""

import ctypes

import numpy as np

from ._errors import check
from ._library import AudioInfo, AudioReader, library
from ._options import encode_path, make_options

# The names the library knows tags by, in the order audioconv --info shows.
TAG_NAMES = (
    "title", "subject", "comment", "copyright", "artist", "composer", "album",
    "genre", "year", "publisher", "engineer", "track", "loop start", "loop end",
    "loop kind", "MIDI unity note", "pitch fraction", "peak", "track gain",
    "album gain", "cues",
)

# NumPy types the reader fills directly, and the call that fills them.
_NATIVE = {np.dtype(np.float32): "audioReadFloat", np.dtype(np.int16): "audioReadShort"}
_DTYPES = ("float32", "float64", "int16")


def read_dtype(dtype):
    """The NumPy type to read into for a dtype argument, or ValueError."""
    try:
        resolved = np.dtype(dtype)
    except TypeError:
        resolved = None
    if resolved is None or resolved.name not in _DTYPES:
        raise ValueError("dtype must be one of %s, not %r" % (", ".join(_DTYPES), dtype))
    return resolved


def _decode(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


class Reader:
    """An open reader handle; close it (or use it in a with block)."""

    def __init__(self, path, rate=None, channels=None, threads=None):
        self._library = library()
        options = make_options(rate=rate, channels=channels, threads=threads)
        handle = ctypes.POINTER(AudioReader)()
        check(self._library.audioOpenReader(encode_path(path), ctypes.byref(options), ctypes.byref(handle)))
        self._handle = handle
        info = AudioInfo()
        info.size = ctypes.sizeof(AudioInfo)
        try:
            check(self._library.audioGetInfo(handle, ctypes.byref(info)))
        except BaseException:
            self.close()
            raise
        self.channels = info.channels
        self.rate = info.rate
        self.frames = info.frames if info.frames >= 0 else None
        self.format = _decode(info.format)
        self.sample_format = _decode(info.sampleFormat)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        self.close()

    def close(self):
        handle = getattr(self, "_handle", None)
        if handle:
            self._handle = None
            self._library.audioCloseReader(handle)

    def tags(self):
        """The file's tags as a dict of str, only those it has."""
        found = {}
        buffer = ctypes.create_string_buffer(256)
        for name in TAG_NAMES:
            length = check(self._library.audioGetTag(self._handle, name.encode(), buffer, len(buffer)))
            if length >= len(buffer):
                buffer = ctypes.create_string_buffer(length + 1)
                length = check(self._library.audioGetTag(self._handle, name.encode(), buffer, len(buffer)))
            if length > 0:
                found[name] = _decode(buffer.raw[:length])
        return found

    def read_into(self, out):
        """Fills the C-contiguous frames x channels array `out` (float32 or
        int16) from the start; returns the frames read, fewer only at the
        end of the stream."""
        call = getattr(self._library, _NATIVE[out.dtype])
        frames = out.shape[0]
        address = out.ctypes.data
        stride = out.strides[0]
        done = 0
        while done < frames:
            # The library writes straight into the array, so requests may
            # be large; the bound keeps the count an int.
            wanted = min(frames - done, 1 << 24)
            got = check(call(self._handle, address + done * stride, wanted))
            if got == 0:
                break
            done += got
        return done
