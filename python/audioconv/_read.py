"""Reading a whole file, or a file block by block, into NumPy arrays."""

import numpy as np

from ._reader import Reader, read_dtype

# Frames read per call when the length is not known in advance.
_CHUNK = 1 << 16
# The most frames allocated at once on the word of a file's header.
_TRUSTED_FRAMES = 1 << 26


def _shape(data, always_2d):
    return data if always_2d or data.shape[1] != 1 else data.reshape(-1)


def read(path, dtype="float32", rate=None, channels=None, always_2d=False, threads=None):
    """Decodes a file into `(data, rate)`: data is frames x channels (1-D for
    one channel unless always_2d) of float32 (-1 to 1), float64 or int16.
    `rate` and `channels` convert on the way, as audioconv --rate/--channels
    do. `threads`: the cores decoding may keep busy (default: those this
    process may run on)."""
    dtype = read_dtype(dtype)
    native = np.dtype(np.float32) if dtype == np.float64 else dtype
    with Reader(path, rate=rate, channels=channels, threads=threads) as reader:
        expected = reader.frames if reader.frames is not None else _CHUNK
        data = np.empty((min(expected, _TRUSTED_FRAMES), reader.channels), native)
        got = reader.read_into(data)
        if got == len(data):
            # More than expected, or exactly so: read on until the end.
            pieces = [data]
            while True:
                piece = np.empty((max(_CHUNK, len(data) // 4), reader.channels), native)
                more = reader.read_into(piece)
                if more == 0:
                    break
                pieces.append(piece[:more])
            if len(pieces) > 1:
                data = np.concatenate(pieces)
        else:
            data = data[:got]
        result_rate = reader.rate
    if dtype != native:
        data = data.astype(dtype)
    return _shape(data, always_2d), result_rate


def blocks(
    path,
    blocksize=65536,
    overlap=0,
    dtype="float32",
    rate=None,
    channels=None,
    always_2d=False,
    fill_value=None,
    threads=None,
):
    """Yields the file as arrays of `blocksize` frames (the last one shorter,
    or padded with fill_value), each starting `blocksize - overlap` frames
    after the one before. Memory stays at a few blocks however long the
    file."""
    dtype = read_dtype(dtype)
    if blocksize <= 0 or not 0 <= overlap < blocksize:
        raise ValueError("need blocksize > 0 and 0 <= overlap < blocksize")
    native = np.dtype(np.float32) if dtype == np.float64 else dtype
    with Reader(path, rate=rate, channels=channels, threads=threads) as reader:
        kept = None
        while True:
            block = np.empty((blocksize, reader.channels), native)
            start = 0
            if kept is not None:
                block[: len(kept)] = kept
                start = len(kept)
            got = reader.read_into(block[start:])
            if got == 0 and kept is not None:
                break
            filled = start + got
            if filled == 0:
                break
            if filled < blocksize:
                if fill_value is None:
                    block = block[:filled]
                else:
                    block[filled:] = fill_value
            kept = block[blocksize - overlap : filled].copy() if overlap else block[:0]
            out = block.astype(dtype) if dtype != native else block
            yield _shape(out, always_2d)
            if filled < blocksize:
                break
