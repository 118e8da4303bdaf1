"""Failures: one exception type with the library's code, message and reason,
the subclasses users catch, and nothing written."""

import numpy as np
import pytest

import audioconv
from conftest import run_tool


def _garbage(folder):
    path = folder / "noise.wav"
    path.write_bytes(b"RIFF\x10\x00\x00\x00WAVEfmt \xff\xff\xff\xff" + bytes(range(256)) * 4)
    return path


def _text(folder):
    path = folder / "notes.txt"
    path.write_text("not audio at all\n" * 100)
    return path


def _truncated_mp3(folder, media):
    path = folder / "cut.mp3"
    path.write_bytes(b"ID3\x04\x00\x00\x00\x00\x00\x7f" + b"\x00" * 20)
    return path


# (name, make the input, the exception class, its code)
READ_FAILURES = [
    ("missing", lambda folder, media: folder / "missing.wav", audioconv.Error, 0x80040203),
    ("text", lambda folder, media: _text(folder), audioconv.UnsupportedFormat, 0x8004020A),
    ("bad-header", lambda folder, media: _garbage(folder), audioconv.CorruptFile, None),
    ("empty-mp3", _truncated_mp3, audioconv.Error, None),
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
    if code is not None:
        assert error.code == code
    assert 0x80040200 <= error.code <= 0x80040211
    assert error.message and error.message != "No error"
    assert error.message in str(error) and "0x%08X" % error.code in str(error)
    # audioconv fails the same way and gives the same reason.
    result = run_tool(tool, source, tmp_path / "tool.wav", check=False)
    assert result.returncode != 0
    if error.reason:
        assert error.reason in result.stderr.decode(errors="replace")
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
