"""Shared fixtures: the library, the audioconv tool beside it, and real files
made by outside tools (sox, ffmpeg) in the test's scratch folder."""

import json
import os
import shutil
import struct
import subprocess
import wave

import numpy as np
import pytest

import audioconv


def _tool():
    named = os.environ.get("AUDIOCONV_TOOL")
    if named:
        return named
    # In a build tree the tool lies in cli/ beside the library.
    folder = os.path.dirname(audioconv.library_path())
    for candidate in (os.path.join(folder, "cli", "audioconv"), os.path.join(folder, "audioconv")):
        if os.access(candidate, os.X_OK):
            return candidate
    return shutil.which("audioconv")


@pytest.fixture(scope="session")
def tool():
    path = _tool()
    if not path:
        pytest.skip("no audioconv tool beside the library, on PATH or in AUDIOCONV_TOOL")
    return path


def run_tool(tool, *arguments, check=True):
    result = subprocess.run([tool, "--no-progress", *arguments], capture_output=True)
    if check and result.returncode != 0:
        raise AssertionError("audioconv %s failed: %s" % (arguments, result.stderr.decode()))
    return result


def tool_info(tool, path):
    """audioconv --info --json of one file."""
    return json.loads(run_tool(tool, "--info", "--json", path).stdout)[0]


def wav_data(path):
    """The bytes of the data chunk of a RIFF WAVE file."""
    with open(path, "rb") as file:
        content = file.read()
    assert content[:4] == b"RIFF" and content[8:12] == b"WAVE", path
    offset = 12
    while offset + 8 <= len(content):
        kind, size = struct.unpack_from("<4sI", content, offset)
        if kind == b"data":
            return content[offset + 8 : offset + 8 + size]
        offset += 8 + size + (size & 1)
    raise AssertionError("no data chunk in %s" % path)


def _need(program):
    if shutil.which(program) is None:
        pytest.skip("%s is not installed (scripts/setup.sh installs it)" % program)


def _run(*command):
    subprocess.run(command, check=True, capture_output=True)


def write_pcm16_wav(path, samples, rate):
    """A plain 16-bit WAV through the standard library's wave module."""
    samples = np.asarray(samples, dtype="<i2")
    with wave.open(str(path), "wb") as file:
        file.setnchannels(1 if samples.ndim == 1 else samples.shape[1])
        file.setsampwidth(2)
        file.setframerate(rate)
        file.writeframes(samples.tobytes())


def test_signal(seconds, rate=44100, channels=2, seed=1):
    """Chirps and noise at -6 dBFS, int16, frames x channels."""
    t = np.arange(int(seconds * rate)) / rate
    generator = np.random.default_rng(seed)
    columns = []
    for channel in range(channels):
        tone = np.sin(2 * np.pi * (200 + 900 * channel) * t * (1 + t / seconds))
        columns.append(0.4 * tone + 0.1 * generator.standard_normal(len(t)).clip(-3, 3) / 3)
    return (np.stack(columns, axis=1) * 32767).round().astype(np.int16)


test_signal.__test__ = False


@pytest.fixture(scope="session")
def media(tmp_path_factory):
    """Real files of every kind the library reads, made from one 3 s stereo
    44.1 kHz signal: WAV (wave module), AU (sox), MP3 (lame), MP2 (twolame)
    and an MPEG-1 system stream (ffmpeg)."""
    folder = tmp_path_factory.mktemp("media")
    files = {"wav": folder / "in.wav"}
    write_pcm16_wav(files["wav"], test_signal(3), 44100)
    _need("sox")
    files["au"] = folder / "in.au"
    _run("sox", str(files["wav"]), str(files["au"]))
    _need("lame")
    files["mp3"] = folder / "in.mp3"
    _run("lame", "--quiet", "-b", "128", "--tt", "Chirp", "--ta", "Tester", str(files["wav"]), str(files["mp3"]))
    _need("twolame")
    files["mp2"] = folder / "in.mp2"
    _run("twolame", "--quiet", "-b", "192", str(files["wav"]), str(files["mp2"]))
    _need("ffmpeg")
    files["mpg"] = folder / "in.mpg"
    # Video longer than the audio, so that every audio frame is muxed.
    _run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=4",
         "-i", str(files["mp2"]), "-map", "0:v", "-map", "1:a", "-c:v", "mpeg1video", "-b:v", "200k",
         "-c:a", "copy", "-f", "mpeg", str(files["mpg"]))
    return files


@pytest.fixture(scope="session")
def long_mp3(media, tmp_path_factory):
    """20 minutes of MP3: the frames of a 3 s file without an info frame or
    tags (lame -t), repeated; MPEG frames follow each other freely."""
    folder = tmp_path_factory.mktemp("long")
    piece = folder / "piece.mp3"
    _run("lame", "--quiet", "-t", "-b", "128", str(media["wav"]), str(piece))
    content = piece.read_bytes()
    path = folder / "long.mp3"
    with open(path, "wb") as file:
        for _ in range(400):
            file.write(content)
    return path
