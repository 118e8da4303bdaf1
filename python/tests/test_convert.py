"""convert(): audioconv's bytes, progress, and clean cancelling."""

import json
import os
import subprocess
import sys
import textwrap

import pytest

import audioconv
from conftest import run_tool

# (input kind, output name, convert keywords, the same as audioconv options).
# Without a format convert() takes the writer's default, where audioconv would
# keep a 128 kbit/s MP3's bit rate: the tool is told the default.
CASES = [
    ("wav", "out.mp3", {"format": "192 kbit/s", "writer": "Constant Bit Rate"},
     ["--writer", "Constant Bit Rate", "--format", "192 kbit/s"]),
    ("mp3", "out.wav", {"rate": 16000, "channels": 1}, ["--rate", "16000", "--channels", "1"]),
    ("mpg", "out.au", {}, []),
    ("au", "out.mp2", {"channels": 1}, ["--channels", "1"]),
    ("mp2", "out.wav", {"format": "PCM 24-bit", "threads": 1}, ["--format", "PCM 24-bit", "--threads", "1"]),
    ("mp3", "out.mp3", {"rate": 22050}, ["--rate", "22050", "--format", "160 kbit/s"]),
]


@pytest.mark.parametrize("kind, name, keywords, arguments", CASES, ids=lambda value: str(value))
def test_converted_bytes_are_audioconvs(media, tool, tmp_path, kind, name, keywords, arguments):
    ours = tmp_path / ("py-" + name)
    theirs = tmp_path / ("tool-" + name)
    audioconv.convert(media[kind], ours, **keywords)
    run_tool(tool, *arguments, media[kind], theirs)
    assert ours.read_bytes() == theirs.read_bytes()


def test_progress_counts_up_to_the_total(long_mp3, tmp_path):
    calls = []
    audioconv.convert(long_mp3, tmp_path / "out.wav", rate=8000, channels=1,
                      progress=lambda done, total: calls.append((done, total)))
    assert calls, "no progress call"
    dones = [done for done, _ in calls]
    assert dones == sorted(dones)
    assert calls[-1][0] == calls[-1][1] > 0


def test_an_exception_in_progress_cancels_and_is_raised(long_mp3, tmp_path):
    target = tmp_path / "kept.wav"
    target.write_bytes(b"precious")

    def stop(done, total):
        raise LookupError("stop here")

    with pytest.raises(LookupError, match="stop here"):
        audioconv.convert(long_mp3, target, progress=stop)
    assert target.read_bytes() == b"precious"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["kept.wav"]


# The child converts the long file; a timer thread sends the process SIGINT,
# as Ctrl-C on a terminal does: once the conversion has made progress, or,
# without a progress callback, a moment after it started (to MP3, which
# takes seconds).
_CHILD = textwrap.dedent(
    """
    import json, os, signal, sys, threading, time
    import audioconv
    source, target, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    seen = []
    def progress(done, total):
        seen.append((done, total))
        if len(seen) == 1:
            threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT)).start()
    outcome = "finished"
    start = time.monotonic()
    try:
        if mode == "progress":
            audioconv.convert(source, target, progress=progress, threads=1)
        else:
            threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
            audioconv.convert(source, target, threads=1)
    except KeyboardInterrupt:
        outcome = "KeyboardInterrupt"
    # The handler is the default one again.
    restored = signal.getsignal(signal.SIGINT) is signal.default_int_handler
    print(json.dumps({"outcome": outcome, "last": seen[-1] if seen else None, "restored": restored,
                      "seconds": time.monotonic() - start}))
    """
)


@pytest.mark.parametrize(
    "existing, mode, name",
    [(False, "progress", "target.wav"), (True, "progress", "target.wav"), (False, "timer", "target.mp3"),
     (True, "timer", "target.mp3")],
    ids=["new", "existing-target", "no-callback", "no-callback-existing-target"],
)
def test_ctrl_c_cancels_leaves_nothing_and_raises_keyboardinterrupt(long_mp3, tmp_path, existing, mode, name):
    target = tmp_path / name
    if existing:
        target.write_bytes(b"precious")
    result = subprocess.run([sys.executable, "-c", _CHILD, os.fspath(long_mp3), os.fspath(target), mode],
                            capture_output=True, timeout=600)
    assert result.returncode == 0, result.stderr.decode()
    report = json.loads(result.stdout)
    assert report["outcome"] == "KeyboardInterrupt", report
    assert report["restored"]
    if mode == "progress":
        done, total = report["last"]
        assert done < total, "the conversion ran to its end"
    assert sorted(p.name for p in tmp_path.iterdir()) == ([name] if existing else [])
    if existing:
        assert target.read_bytes() == b"precious"
