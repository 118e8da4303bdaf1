"""write(): the bytes audioconv writes for the same samples, tags that read
back, and no file on failure."""

import numpy as np
import pytest

import audioconv
from conftest import run_tool, test_signal

# (output name, keyword arguments of write, the same as audioconv options).
# Without a format write() takes the writer's default, where audioconv would
# keep the float source's sample format: the tool is told the default.
OUTPUTS = [
    ("out.wav", {}, ["--format", "PCM 16-bit"]),
    ("out.wav", {"quantizer": 0}, ["--quantizer", "0", "--format", "PCM 16-bit"]),
    ("out.wav", {"format": "PCM 24-bit"}, ["--format", "PCM 24-bit"]),
    ("out.au", {"format": "mu-Law"}, ["--format", "mu-Law"]),
    ("out.wav", {"format": "Float 32-bit"}, ["--format", "Float 32-bit"]),
    ("out.mp3", {"format": "192 kbit/s", "writer": "Constant Bit Rate"},
     ["--writer", "Constant Bit Rate", "--format", "192 kbit/s"]),
    ("out.mp3", {}, []),
    ("out.mp2", {}, []),
]


@pytest.fixture(scope="module")
def float_source(media, tool, tmp_path_factory):
    """A float WAV: the tool's chain then carries exactly the floats read()
    gives, with no integer source whose bits it could keep."""
    path = tmp_path_factory.mktemp("float") / "source.wav"
    run_tool(tool, "--format", "Float 32-bit", media["wav"], path)
    return path


@pytest.mark.parametrize("name, keywords, arguments", OUTPUTS, ids=lambda value: str(value))
def test_written_bytes_are_audioconvs(float_source, tool, tmp_path, name, keywords, arguments):
    data, rate = audioconv.read(float_source)
    # audioconv passes the input's tags on (the title is the file's name).
    tags = audioconv.info(float_source).tags
    ours = tmp_path / ("py-" + name)
    theirs = tmp_path / ("tool-" + name)
    audioconv.write(ours, data, rate, tags=tags, **keywords)
    run_tool(tool, *arguments, float_source, theirs)
    assert ours.read_bytes() == theirs.read_bytes()


@pytest.mark.parametrize("dtype", ["int16", "float32", "float64"])
def test_pcm16_round_trip_through_libsndfile(tmp_path, dtype):
    soundfile = pytest.importorskip("soundfile")
    samples = test_signal(0.7, rate=22050, channels=2)
    # Floats in the library's mapping of 16-bit values, (s + 0.5) / 32767.5,
    # come back as s through the rounding quantizer.
    data = samples if dtype == "int16" else ((samples + 0.5) / 32767.5).astype(dtype)
    path = tmp_path / "round.wav"
    audioconv.write(path, data, 22050, format="PCM 16-bit", quantizer=0)
    back, rate = soundfile.read(str(path), dtype="int16")
    assert rate == 22050
    np.testing.assert_array_equal(back, samples)


def test_one_dimensional_data_is_one_channel(tmp_path):
    path = tmp_path / "mono.au"
    audioconv.write(path, np.zeros(1234, np.float32), 8000)
    found = audioconv.info(path)
    assert (found.channels, found.rate, found.frames) == (1, 8000, 1234)


def test_tags_read_back_and_libsndfile_sees_them(tmp_path):
    # The WAV writer keeps tags (an INFO list); the other writers keep none.
    path = tmp_path / "tagged.wav"
    tags = {"title": "Ünïcode title", "artist": "Someone", "year": "2024"}
    audioconv.write(path, np.zeros((4410, 2), np.float32), 44100, tags=tags)
    found = audioconv.info(path).tags
    assert {name: found.get(name) for name in tags} == tags
    soundfile = pytest.importorskip("soundfile")
    with soundfile.SoundFile(str(path)) as peer:
        assert (peer.artist, peer.date) == ("Someone", "2024")


@pytest.mark.parametrize(
    "data, error",
    [
        (np.zeros((10, 2), np.int32), TypeError),
        (np.zeros((10, 2, 2), np.float32), ValueError),
        (np.zeros((10, 0), np.float32), ValueError),
    ],
    ids=["int32", "3-D", "no-channels"],
)
def test_data_of_the_wrong_kind_is_refused_and_no_file_appears(tmp_path, data, error):
    path = tmp_path / "refused.wav"
    with pytest.raises(error):
        audioconv.write(path, data, 44100)
    assert not path.exists()


def test_a_failed_write_leaves_an_existing_file_alone(tmp_path):
    path = tmp_path / "kept.wav"
    path.write_bytes(b"precious")
    with pytest.raises(audioconv.Error) as caught:
        audioconv.write(path, np.zeros(100, np.float32), 44100, format="No such format")
    assert caught.value.code > 0x80000000
    assert path.read_bytes() == b"precious"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["kept.wav"]


def test_an_exception_while_writing_aborts(tmp_path, monkeypatch):
    """A failure between the first and the last samples leaves no file."""
    import audioconv._write as writing

    monkeypatch.setattr(writing, "_CHUNK", 100)
    calls = []
    convert = writing._converted

    def failing_third_time(chunk, native):
        calls.append(len(chunk))
        if len(calls) == 3:
            raise KeyboardInterrupt
        return convert(chunk, native)

    monkeypatch.setattr(writing, "_converted", failing_third_time)
    path = tmp_path / "aborted.wav"
    with pytest.raises(KeyboardInterrupt):
        audioconv.write(path, np.zeros((1000, 2), np.float32), 44100)
    assert calls == [100, 100, 100]
    assert list(tmp_path.iterdir()) == []


def test_unknown_extension_is_unsupported(tmp_path):
    with pytest.raises(audioconv.UnsupportedFormat) as caught:
        audioconv.write(tmp_path / "x.xyz", np.zeros(10, np.float32), 44100)
    assert caught.value.code == 0x8004020A
    assert list(tmp_path.iterdir()) == []
