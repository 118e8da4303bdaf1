"""blocks(): the same samples as read(), cut as asked, in bounded memory."""

import json
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import audioconv


@pytest.mark.parametrize(
    "kind, dtype, options",
    [
        ("mp3", "float32", {}),
        ("mpg", "int16", {}),
        ("au", "float64", {"rate": 16000, "channels": 1}),
        ("wav", "float32", {"channels": 1}),
    ],
)
def test_blocks_joined_are_the_whole_read(media, kind, dtype, options):
    whole, _ = audioconv.read(media[kind], dtype=dtype, always_2d=True, **options)
    # 997 divides none of the lengths: the last block is short.
    parts = list(audioconv.blocks(media[kind], 997, dtype=dtype, always_2d=True, **options))
    assert len(whole) % 997 != 0
    assert [len(part) for part in parts[:-1]] == [997] * (len(parts) - 1)
    assert 0 < len(parts[-1]) < 997
    assert all(part.dtype == np.dtype(dtype) for part in parts)
    np.testing.assert_array_equal(np.concatenate(parts), whole)


def test_overlap_and_fill_value(media):
    whole, _ = audioconv.read(media["wav"])
    size, overlap = 4096, 1000
    parts = list(audioconv.blocks(media["wav"], size, overlap=overlap, fill_value=0))
    step = size - overlap
    assert all(part.shape == (size, 2) for part in parts)
    for index, part in enumerate(parts):
        start = index * step
        real = whole[start : start + size]
        np.testing.assert_array_equal(part[: len(real)], real)
        assert not part[len(real) :].any()
    # The last block reaches the end; none starts beyond it.
    assert (len(parts) - 1) * step + size >= len(whole) > (len(parts) - 1) * step


def test_mono_blocks_are_one_dimensional(media):
    first = next(audioconv.blocks(media["mp2"], 512, channels=1))
    assert first.shape == (512,)


def test_blocks_refuses_an_overlap_as_long_as_the_block(media):
    with pytest.raises(ValueError):
        next(audioconv.blocks(media["wav"], 100, overlap=100))


# A child process reads the long file block by block (or only its first
# block) and reports its peak resident memory and tracemalloc's peak.
_CHILD = textwrap.dedent(
    """
    import json, resource, sys, tracemalloc
    import numpy, audioconv
    path, whole = sys.argv[1], sys.argv[2] == "all"
    tracemalloc.start()
    frames = 0
    for block in audioconv.blocks(path, 65536):
        frames += len(block)
        if not whole:
            break
    peak = tracemalloc.get_traced_memory()[1]
    rss = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print(json.dumps({"frames": frames, "traced": peak, "rss": rss}))
    """
)


def _child(path, mode):
    result = subprocess.run(
        [sys.executable, "-c", _CHILD, os.fspath(path), mode], capture_output=True, check=True, env=os.environ
    )
    return json.loads(result.stdout)


def test_blocks_over_twenty_minutes_stays_within_a_few_mib(long_mp3):
    first = _child(long_mp3, "first")
    every = _child(long_mp3, "all")
    # 20 minutes of stereo float32 is 423 MB; a block is 512 KiB.
    assert every["frames"] >= 20 * 60 * 44100
    assert every["traced"] < 3 * 1024 * 1024
    assert every["rss"] - first["rss"] < 4 * 1024 * 1024, (first, every)
