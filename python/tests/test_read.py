"""read(): samples equal to what audioconv writes and to what libsndfile
reads, in every dtype and shape."""

import os
import pathlib

import numpy as np
import pytest

import audioconv
from conftest import run_tool, test_signal, wav_data, write_pcm16_wav

KINDS = ["wav", "au", "mp3", "mp2", "mpg"]
CONVERSIONS = [
    pytest.param({}, id="as-is"),
    pytest.param({"rate": 16000, "channels": 1}, id="16k-mono"),
    pytest.param({"rate": 48000}, id="48k"),
    pytest.param({"channels": 3}, id="3ch"),
]


def tool_options(options):
    arguments = []
    for name in ("rate", "channels"):
        if name in options:
            arguments += ["--" + name, str(options[name])]
    return arguments


@pytest.mark.parametrize("options", CONVERSIONS)
@pytest.mark.parametrize("kind", KINDS)
def test_float32_read_is_audioconvs_float_wav(media, tool, tmp_path, kind, options):
    expected = tmp_path / "tool.wav"
    run_tool(tool, *tool_options(options), "--format", "Float 32-bit", media[kind], expected)
    data, rate = audioconv.read(media[kind], always_2d=True, **options)
    assert data.dtype == np.float32 and data.flags.c_contiguous
    assert rate == options.get("rate", 44100)
    assert data.shape[1] == options.get("channels", 2)
    assert data.tobytes() == wav_data(expected)


@pytest.mark.parametrize("kind", ["wav", "au", "mp3", "mpg"])
def test_int16_read_is_audioconvs_16bit_wav_but_for_ties(media, tool, tmp_path, kind):
    """int16 reading inverts the library's mapping x = (s + 0.5) / 32767.5
    by flooring; audioconv's rounding quantizer rounds x * 32767.5 - 0.5,
    which goes one lower exactly where x * 32767.5 is a whole number (as
    for silence)."""
    expected = tmp_path / "tool.wav"
    run_tool(tool, "--quantizer", "0", "--format", "PCM 16-bit", media[kind], expected)
    theirs = np.frombuffer(wav_data(expected), "<i2").reshape(-1, 2)
    ours, _ = audioconv.read(media[kind], dtype="int16", always_2d=True)
    floats, _ = audioconv.read(media[kind], dtype="float64", always_2d=True)
    assert ours.dtype == np.int16 and ours.shape == theirs.shape
    differ = ours != theirs
    scaled = floats[differ] * 32767.5
    assert np.all(ours[differ].astype(int) - theirs[differ] == 1)
    assert np.all(scaled == np.floor(scaled))
    if kind in ("wav", "au"):
        assert not differ.any()  # 16-bit input comes back exactly


@pytest.mark.parametrize("dtype", ["float32", "float64", "int16"])
def test_wav_reads_as_libsndfile_reads_it(media, dtype):
    """The same 16-bit samples; as floats the library maps s to
    (s + 0.5) / 32767.5 where libsndfile takes s / 32768, so they agree
    within one step."""
    soundfile = pytest.importorskip("soundfile")
    theirs, their_rate = soundfile.read(str(media["wav"]), dtype=dtype)
    ours, rate = audioconv.read(media["wav"], dtype=dtype)
    assert rate == their_rate
    assert ours.dtype == theirs.dtype and ours.shape == theirs.shape
    if dtype == "int16":
        np.testing.assert_array_equal(ours, theirs)
        return
    integers, _ = soundfile.read(str(media["wav"]), dtype="int16")
    np.testing.assert_allclose(ours, (integers + 0.5) / 32767.5, rtol=0, atol=1e-7)
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=1 / 32768)


def test_int16_wav_reads_back_exactly_what_was_written(tmp_path):
    samples = test_signal(0.5, rate=8000, channels=2)
    path = tmp_path / "exact.wav"
    write_pcm16_wav(path, samples, 8000)
    data, rate = audioconv.read(path, dtype="int16")
    assert rate == 8000
    np.testing.assert_array_equal(data, samples)


def test_mono_is_one_dimensional_unless_asked(media):
    flat, _ = audioconv.read(media["mp2"], channels=1)
    square, _ = audioconv.read(media["mp2"], channels=1, always_2d=True)
    assert flat.ndim == 1 and square.shape == (len(flat), 1)
    np.testing.assert_array_equal(flat, square[:, 0])
    stereo, _ = audioconv.read(media["mp2"])
    assert stereo.ndim == 2 and stereo.shape[1] == 2


def test_float64_is_the_float32_samples_widened(media):
    narrow, _ = audioconv.read(media["mp3"])
    wide, _ = audioconv.read(media["mp3"], dtype="float64")
    assert wide.dtype == np.float64
    np.testing.assert_array_equal(wide, narrow.astype(np.float64))


@pytest.mark.parametrize(
    "name",
    [pytest.param(b"caf\xe9 \xff.wav", id="non-utf8-bytes"), pytest.param("żółw ♪.wav", id="unicode-str")],
)
def test_paths_as_str_bytes_and_pathlike(media, tmp_path, name):
    expected, _ = audioconv.read(str(media["wav"]))
    folder = os.fsencode(tmp_path) if isinstance(name, bytes) else str(tmp_path)
    path = os.path.join(folder, name)
    with open(media["wav"], "rb") as source, open(path, "wb") as target:
        target.write(source.read())
    for form in (path, pathlib.Path(os.fsdecode(path))):
        data, _ = audioconv.read(form)
        np.testing.assert_array_equal(data, expected)
    assert audioconv.info(path).frames == len(expected)


def test_bad_dtype_is_refused_before_opening(media):
    with pytest.raises(ValueError, match="dtype"):
        audioconv.read(media["wav"], dtype="int32")
