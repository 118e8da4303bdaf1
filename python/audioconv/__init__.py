"""Read, write, convert and inspect audio files as NumPy arrays, through the
Audio library (WAV, AU, MPEG audio and MPEG-1 system streams in; WAV, AU,
MP3 and MP2 out).

    data, rate = audioconv.read("talk.mp3", rate=16000, channels=1)
    audioconv.write("out.wav", data, rate, format="PCM 24-bit")
    audioconv.convert("in.wav", "out.mp3", format="192 kbit/s")

The library is the one beside this package, else the one the environment
variable AUDIOCONV_LIBRARY names, else libAudio.so.1 (Audio.dll) from the
system's library path.
"""

from ._library import LIBRARY_VARIABLE, library as _library
from ._errors import Cancelled, CorruptFile, Error, InvalidArgument, UnsupportedFormat
from ._read import blocks, read
from ._info import Info, info
from ._write import write
from ._convert import convert

__version__ = "1.0.0"

_library()


def library_version():
    """The loaded library's version as (major, minor, patch)."""
    version = _library().audioVersion()
    return (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF


def library_path():
    """The file the library was loaded from."""
    return _library()._name


__all__ = [
    "read", "blocks", "write", "info", "convert", "Info",
    "Error", "InvalidArgument", "UnsupportedFormat", "CorruptFile", "Cancelled",
    "library_version", "library_path", "LIBRARY_VARIABLE",
]
