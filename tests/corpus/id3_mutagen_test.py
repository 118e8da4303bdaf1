#!/usr/bin/env python3
"""Small hand-made ID3 tags around silent MPEG frames, read by audioconv
and by mutagen: genres written "(n)Name", comments with descriptions and
player bookkeeping, UTF-16 beyond Latin-1, ID3v2 beside ID3v1, and a frame
whose size iTunes wrote plain. Every tag must read as mutagen reads it.

Exit status: 0 pass, 1 fail, 77 skipped (mutagen missing).
"""

import argparse
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_test import SKIP, mutagen_tags, tag_differences  # noqa: E402

# MPEG-1 Layer III, 128 kbit/s, 44100 Hz, stereo: 417 bytes a frame, all
# side information and main data zero (silence).
FRAME = bytes([0xFF, 0xFB, 0x90, 0x00]) + bytes(413)
AUDIO = FRAME * 6


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(version, frame_id, body, plain_size=False):
    size = struct.pack(">I", len(body)) if version == 3 or plain_size else syncsafe(len(body))
    return frame_id.encode("ascii") + size + b"\0\0" + body


def tag(version, frames, padding=64):
    body = b"".join(frames) + bytes(padding)
    return b"ID3" + bytes([version, 0, 0]) + syncsafe(len(body)) + body


def latin1(text):
    return b"\0" + text.encode("latin-1")


def utf16(text):
    return b"\1" + b"\xff\xfe" + text.encode("utf-16-le")


def comment(description, text, encoding=0):
    if encoding == 1:
        return (b"\1eng" + b"\xff\xfe" + description.encode("utf-16-le") + b"\0\0" +
                b"\xff\xfe" + text.encode("utf-16-le"))
    return b"\0eng" + description.encode("latin-1") + b"\0" + text.encode("latin-1")


def id3v1(title, artist="", album="", year="", genre=255):
    def field(text, size):
        return text.encode("latin-1")[:size].ljust(size, b"\0")

    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
            field("", 30) + bytes([genre]))


LONG = "A very long title that exceeds thirty characters"

FIXTURES = {
    "genre-name-and-itunes-comments.mp3": tag(3, [
        frame(3, "TIT2", utf16("Caf\u00e9 \u82b1\u706b")),
        frame(3, "TCON", latin1("(26)Ambient")),
        frame(3, "COMM", comment("iTunNORM", " 000011B5 00000000 000015C6")),
        frame(3, "COMM", comment("iTunSMPB", " 00000000 00000210 000005C4")),
        frame(3, "COMM", comment("", "Real comment", encoding=1)),
    ]) + AUDIO,
    "two-genre-numbers-and-id3v1.mp3": tag(3, [
        frame(3, "TIT2", latin1(LONG)),
        frame(3, "TPE1", utf16("\u82b1\u706b")),
        frame(3, "TCON", latin1("(26)(17)")),
    ]) + AUDIO + id3v1(LONG, "Artist v1", "Album v1", "1999", 17),
    "refinement-and-plain-size.mp3": tag(4, [
        frame(4, "APIC", b"\0image/png\0\3\0" + bytes(300), plain_size=True),
        frame(4, "TCON", latin1("(4)Eurodisco")),
        frame(4, "TIT2", latin1("After the picture")),
    ]) + AUDIO,
    "described-comment-only.mp3": tag(3, [
        frame(3, "COMM", comment("Comment", "http://example.org/")),
        frame(3, "TCON", latin1("(17)Rock")),
    ]) + AUDIO,
    "id3v1-only-genre-and-title.mp3": AUDIO + id3v1("Only v1", genre=26),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--audioconv", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    try:
        import mutagen  # noqa: F401
    except ImportError:
        print("SKIPPED: mutagen is missing (python3-mutagen: scripts/setup.sh)")
        return SKIP

    os.makedirs(args.scratch, exist_ok=True)
    paths = []
    for name, data in FIXTURES.items():
        path = os.path.join(args.scratch, name)
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    result = subprocess.run([args.audioconv, "--info", "--json"] + paths, stdout=subprocess.PIPE)
    infos = json.loads(result.stdout.decode("utf-8"))

    failures = 0
    for path, info in zip(paths, infos):
        ours = dict(info.get("tags", {}))
        theirs = mutagen_tags(path)
        stem = os.path.splitext(os.path.basename(path))[0]
        differences = tag_differences(ours, theirs, stem)
        if "error" in info:
            differences.append("refused: " + info["error"])
        shown = {k: v for k, v in ours.items() if k != "inputPath"}
        print(f"{os.path.basename(path)}: ours {json.dumps(shown, ensure_ascii=False)}; "
              f"mutagen {json.dumps(theirs, ensure_ascii=False)}")
        if differences:
            failures += 1
            print(f"  DIFFERS: {', '.join(differences)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
