"""Writing NumPy arrays as a file in any format the library writes."""

import ctypes

import numpy as np

from ._errors import check
from ._library import AudioWriter, library
from ._options import encode_path, make_options

# Frames handed to the library per call; bounds the float32 copy of other
# input types.
_CHUNK = 1 << 16


def _frames(data):
    data = np.asarray(data)
    if data.ndim == 1:
        data = data.reshape(-1, 1)
    if data.ndim != 2 or data.shape[1] == 0:
        raise ValueError("data must be 1-D (one channel) or frames x channels, not of shape %r"
                         % (data.shape,))
    if data.dtype == np.int16:
        return data, np.dtype(np.int16), "audioWriteShort"
    if data.dtype.kind == "f":
        return data, np.dtype(np.float32), "audioWriteFloat"
    raise TypeError("data must be float (-1 to 1) or int16, not %s" % data.dtype)


def _converted(chunk, native):
    return np.ascontiguousarray(chunk, dtype=native)


def write(path, data, rate, format=None, writer=None, tags=None, quantizer=None):
    """Writes `data` (1-D for one channel, or frames x channels; float in -1
    to 1 or int16) at `rate` Hz to `path`. The writer is chosen by the
    path's extension unless `writer` names text in its description; `format`
    is its sub-format ("PCM 24-bit", "128 kbit/s"); `tags` a dict such as
    {"title": ...}. The file appears only when complete: on any failure
    nothing is left at the path and an existing file there is kept."""
    data, native, call_name = _frames(data)
    target = encode_path(path)
    rate = int(rate)
    channels = data.shape[1]
    audio = library()
    options = make_options(format=format, writer=writer, quantizer=quantizer)
    handle = ctypes.POINTER(AudioWriter)()
    check(audio.audioOpenWriter(target, rate, channels, ctypes.byref(options), ctypes.byref(handle)))
    try:
        for name, value in (tags or {}).items():
            value = value if isinstance(value, bytes) else str(value).encode("utf-8")
            check(audio.audioSetTag(handle, name.encode("utf-8"), value))
        call = getattr(audio, call_name)
        for start in range(0, len(data), _CHUNK):
            chunk = _converted(data[start : start + _CHUNK], native)
            check(call(handle, chunk.ctypes.data, len(chunk)))
    except BaseException:
        audio.audioAbortWriter(handle)
        raise
    check(audio.audioCloseWriter(handle))
