"""Finds and loads the Audio library and declares the functions used."""

import ctypes
import glob
import os
import sys
import threading

# The environment variable that names the library to use, e.g. in a build
# tree: AUDIOCONV_LIBRARY=build/native/libAudio.so
LIBRARY_VARIABLE = "AUDIOCONV_LIBRARY"

if sys.platform == "win32":
    _NAMES = ("Audio.dll",)
elif sys.platform == "darwin":
    _NAMES = ("libAudio.1.dylib", "libAudio.dylib")
else:
    _NAMES = ("libAudio.so.1", "libAudio.so")

ProgressFunction = ctypes.CFUNCTYPE(
    ctypes.c_int, ctypes.c_void_p, ctypes.c_longlong, ctypes.c_longlong
)


class AudioOptions(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_int),
        ("format", ctypes.c_char_p),
        ("writer", ctypes.c_char_p),
        ("rate", ctypes.c_int),
        ("channels", ctypes.c_int),
        ("quantizer", ctypes.c_int),
        ("threads", ctypes.c_int),
        ("progress", ProgressFunction),
        ("user", ctypes.c_void_p),
    ]


class AudioInfo(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_int),
        ("channels", ctypes.c_int),
        ("rate", ctypes.c_int),
        ("frames", ctypes.c_longlong),
        ("format", ctypes.c_char * 64),
        ("sampleFormat", ctypes.c_char * 64),
    ]


class AudioReader(ctypes.Structure):
    pass


class AudioWriter(ctypes.Structure):
    pass


_c_int = ctypes.c_int
_c_char_p = ctypes.c_char_p
_options_p = ctypes.POINTER(AudioOptions)
_reader_p = ctypes.POINTER(AudioReader)
_writer_p = ctypes.POINTER(AudioWriter)
_float_p = ctypes.c_void_p  # buffers are passed as addresses of NumPy arrays
_short_p = ctypes.c_void_p

# name: (result type, argument types)
_PROTOTYPES = {
    "audioVersion": (_c_int, []),
    "audioGetErrorMsg": (_c_int, [_c_int, _c_char_p, _c_int]),
    "audioGetLastReason": (_c_int, [_c_char_p, _c_int]),
    "audioConvert": (_c_int, [_c_char_p, _c_char_p, _options_p]),
    "audioOpenReader": (_c_int, [_c_char_p, _options_p, ctypes.POINTER(_reader_p)]),
    "audioGetInfo": (_c_int, [_reader_p, ctypes.POINTER(AudioInfo)]),
    "audioGetTag": (_c_int, [_reader_p, _c_char_p, _c_char_p, _c_int]),
    "audioReadFloat": (_c_int, [_reader_p, _float_p, _c_int]),
    "audioReadShort": (_c_int, [_reader_p, _short_p, _c_int]),
    "audioCloseReader": (None, [_reader_p]),
    "audioOpenWriter": (
        _c_int,
        [_c_char_p, _c_int, _c_int, _options_p, ctypes.POINTER(_writer_p)],
    ),
    "audioSetTag": (_c_int, [_writer_p, _c_char_p, _c_char_p]),
    "audioWriteFloat": (_c_int, [_writer_p, _float_p, _c_int]),
    "audioWriteShort": (_c_int, [_writer_p, _short_p, _c_int]),
    "audioCloseWriter": (_c_int, [_writer_p]),
    "audioAbortWriter": (None, [_writer_p]),
}

# Without these the library is not one this package can drive at all; the
# others fail when called (an older library converts but cannot read).
_REQUIRED = ("audioVersion", "audioGetErrorMsg", "audioGetLastReason", "audioConvert")
MISSING_COMPONENT = 0x80040210 - (1 << 32)


class _Missing:
    """Stands in for a function the loaded library lacks: returns "Missing
    required component", and the reason says which function."""

    def __init__(self, name, path):
        self.name = name
        self.path = path

    def __call__(self, *arguments):
        if _PROTOTYPES[self.name][0] is None:
            return None
        _missing_reason.text = "%s has no %s: it is older than this package" % (self.path, self.name)
        return MISSING_COMPONENT


_missing_reason = threading.local()


def missing_reason():
    """The reason of the last call on this thread to a missing function, once."""
    text = getattr(_missing_reason, "text", "")
    _missing_reason.text = ""
    return text


class _Library:
    """The library's functions with their prototypes, as attributes."""

    def __init__(self, library, path):
        self._name = path
        for name, (result, arguments) in _PROTOTYPES.items():
            if hasattr(library, name):
                function = getattr(library, name)
                function.restype = result
                function.argtypes = arguments
            else:
                function = _Missing(name, path)
            setattr(self, name, function)


_lock = threading.Lock()
_library = None


def _candidates():
    """Paths to try, in order: the variable's, then beside this package,
    then the system loader's search by the library's name."""
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        # A variable that is set is a promise: no silent fallback elsewhere.
        return [named], True
    here = os.path.dirname(os.path.abspath(__file__))
    paths = [os.path.join(here, name) for name in _NAMES]
    # Installed into a prefix (PREFIX/lib/python3/dist-packages/audioconv),
    # the library lies in that prefix's library folder or its multiarch
    # folder, which the system's loader need not search.
    prefix_lib = os.path.dirname(os.path.dirname(os.path.dirname(here)))
    for name in _NAMES:
        paths.append(os.path.join(prefix_lib, name))
        paths.extend(sorted(glob.glob(os.path.join(glob.escape(prefix_lib), "*", name))))
    paths = [path for path in paths if os.path.exists(path)]
    return paths + list(_NAMES), False


def _loaded_file(name):
    """The file the system's loader took for a library loaded by `name` (the
    installed libAudio.so.1 in the system's library folder), where the
    process's map tells; else the name."""
    try:
        with open("/proc/self/maps") as maps:
            for line in maps:
                fields = line.split(None, 5)
                if len(fields) == 6 and os.path.basename(fields[5].strip()) == name:
                    return fields[5].strip()
    except OSError:
        pass
    return name


def _load():
    paths, named = _candidates()
    failures = []
    for path in paths:
        try:
            if sys.platform == "win32" and os.path.isabs(path):
                # The library loads its encoder DLLs, which lie beside it, by
                # the plain search order: that searches PATH.
                folder = os.path.dirname(path)
                os.environ["PATH"] = folder + os.pathsep + os.environ.get("PATH", "")
                library = ctypes.CDLL(path, winmode=0x00000100 | 0x00001000)
            else:
                library = ctypes.CDLL(path)
        except OSError as failure:
            failures.append("%s: %s" % (path, failure))
            continue
        missing = [name for name in _REQUIRED if not hasattr(library, name)]
        if missing:
            failures.append("%s lacks %s" % (path, ", ".join(missing)))
            continue
        return _Library(library, path if os.path.isabs(path) else _loaded_file(path))
    where = (
        "%s=%s" % (LIBRARY_VARIABLE, paths[0])
        if named
        else "beside the package or on the system's library path (set %s to "
        "use a build tree's library)" % LIBRARY_VARIABLE
    )
    raise ImportError(
        "audioconv: no usable Audio library %s: %s" % (where, "; ".join(failures))
    )


def library():
    """The loaded library, loaded on first use."""
    global _library
    if _library is None:
        with _lock:
            if _library is None:
                _library = _load()
    return _library
