"""info(): what audioconv --info reports for the same file."""

import pytest

import audioconv
from conftest import tool_info

# Tag names as info() gives them, and as audioconv --info --json does.
JSON_NAMES = {"loop start": "loopStart", "loop end": "loopEnd", "loop kind": "loopKind",
              "MIDI unity note": "midiUnityNote", "pitch fraction": "pitchFraction",
              "track gain": "trackGain", "album gain": "albumGain"}


@pytest.mark.parametrize("kind", ["wav", "au", "mp3", "mp2", "mpg"])
def test_info_is_what_audioconv_reports(media, tool, kind):
    ours = audioconv.info(media[kind])
    theirs = tool_info(tool, media[kind])
    assert (ours.channels, ours.rate, ours.frames) == (theirs["channels"], theirs["rate"], theirs["frames"])
    assert ours.duration == pytest.approx(theirs["durationSeconds"], abs=1e-6)
    assert ours.format in (theirs["description"], theirs["format"])
    assert ours.sample_format == theirs["sampleFormat"]
    their_tags = {name: value for name, value in theirs["tags"].items() if name != "inputPath"}
    assert {JSON_NAMES.get(name, name): value for name, value in ours.tags.items()} == their_tags


def test_info_of_the_mp3_has_lames_tags_and_its_length(media):
    found = audioconv.info(media["mp3"])
    assert found.tags.get("title") == "Chirp" and found.tags.get("artist") == "Tester"
    assert found.frames == 3 * 44100 and found.duration == 3.0
    assert "Layer III" in found.format or "mp3" in found.format.lower()
    assert "Chirp" in repr(found)
