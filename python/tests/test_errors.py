"""Failures: one exception type with the library's code, message and reason,
the subclasses users catch, and nothing written."""

import numpy as np
import pytest

import audioconv
from conftest import run_tool


def _file(name, content):
    def make(folder, media):
        path = folder / name
        path.write_bytes(content)
        return path

    return make


_FMT_STEREO_16 = b"\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00"

# (name, make the input, the exception class, its code)
READ_FAILURES = [
    ("missing", lambda folder, media: folder / "missing.wav", audioconv.Error, 0x80040203),
    ("text", _file("notes.txt", b"not audio at all\n" * 100), audioconv.UnsupportedFormat, 0x8004020A),
    ("unknown-codec", _file("codec.wav", b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\xff\xff"
                            + _FMT_STEREO_16 + b"data\x00\x00\x00\x00"),
     audioconv.UnsupportedFormat, 0x8004020B),
    ("cut-fmt", _file("cut.wav", b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00"),
     audioconv.CorruptFile, 0x8004020D),
    ("au-no-channels", _file("none.au", b".snd\x00\x00\x00\x18\xff\xff\xff\xff\x00\x00\x00\x03"
                             b"\x00\x00\xac\x44\x00\x00\x00\x00"),
     audioconv.CorruptFile, 0x8004020C),
    ("tag-only-mp3", _file("tag.mp3", b"ID3\x04\x00\x00\x00\x00\x00\x7f" + b"\x00" * 20),
     audioconv.CorruptFile, 0x8004020D),
]


@pytest.mark.parametrize("case", READ_FAILURES, ids=[case[0] for case in READ_FAILURES])
@pytest.mark.parametrize("call", ["read", "info", "blocks", "convert"])
def test_read_failures(media, tool, tmp_path, case, call):
    _, make, kind, code = case
    source = make(tmp_path, media)
    before = sorted(tmp_path.iterdir())
    with pytest.raises(kind) as caught:
        if call == "read":
            audioconv.read(source)
        elif call == "info":
            audioconv.info(source)
        elif call == "blocks":
            next(audioconv.blocks(source, 1024))
        else:
            audioconv.convert(source, tmp_path / "out.wav")
    error = caught.value
    assert error.code == code and type(error) is kind
    assert error.message and error.message != "No error"
    assert error.message in str(error) and "0x%08X" % error.code in str(error)
    # audioconv fails with the same message, and a conversion gives the
    # reason it prints (a reader handle may say more than the tool does).
    result = run_tool(tool, source, tmp_path / "tool.wav", check=False)
    assert result.returncode != 0
    printed = result.stderr.decode(errors="replace")
    assert "%s (0x%08X)" % (error.message, error.code) in printed
    if call == "convert" and error.reason:
        assert error.reason in printed
    assert sorted(tmp_path.iterdir()) == before


def test_same_file_is_refused_and_kept(media, tmp_path):
    path = tmp_path / "same.wav"
    path.write_bytes(media["wav"].read_bytes())
    with pytest.raises(audioconv.Error) as caught:
        audioconv.convert(path, path)
    assert caught.value.reason
    assert path.read_bytes() == media["wav"].read_bytes()


def test_unknown_output_type_and_sub_format(media, tmp_path):
    with pytest.raises(audioconv.UnsupportedFormat):
        audioconv.convert(media["wav"], tmp_path / "out.xyz")
    with pytest.raises(audioconv.Error) as caught:
        audioconv.convert(media["wav"], tmp_path / "out.wav", format="PCM 13-bit")
    assert caught.value.reason
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize(
    "keywords",
    [{"rate": 0}, {"rate": -8000}, {"channels": -1}, {"threads": 0}],
    ids=lambda keywords: str(keywords),
)
def test_bad_numbers_are_invalid_arguments(media, tmp_path, keywords):
    with pytest.raises(audioconv.InvalidArgument) as caught:
        audioconv.convert(media["wav"], tmp_path / "out.wav", **keywords)
    assert caught.value.code == 0x80040201
    assert isinstance(caught.value, ValueError)
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("path", [None, 3, b"", "a\0b"], ids=repr)
def test_paths_that_are_not_paths(path):
    with pytest.raises((TypeError, ValueError)):
        audioconv.read(path)


def test_error_is_the_base_of_every_kind():
    for kind in (audioconv.UnsupportedFormat, audioconv.CorruptFile, audioconv.InvalidArgument,
                 audioconv.Cancelled):
        assert issubclass(kind, audioconv.Error)
    error = audioconv.Error(0x80040205)
    assert (error.code, error.message, error.reason) == (0x80040205, "Couldn't read from file", "")


def test_write_to_a_missing_folder(tmp_path):
    with pytest.raises(audioconv.Error) as caught:
        audioconv.write(tmp_path / "no" / "such" / "out.wav", np.zeros(10, np.float32), 8000)
    assert caught.value.code in (0x80040204, 0x80040203)
