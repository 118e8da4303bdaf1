#!/usr/bin/env python3
"""Reads test files that other projects collected (taglib, Audio::Scan,
CPython, SciPy) with audioconv and with the peers: libsndfile for WAV and
AU, mpg123 and ffmpeg for MPEG audio, mutagen for ID3 tags. Every
difference must be listed in the expectations table with its reason; a new
difference, or a listed one that changed or went away, fails the test.

Exit status: 0 pass, 1 fail, 77 skipped (the corpus or a peer is missing).
"""

import argparse
import concurrent.futures
import glob
import json
import math
import os
import shutil
import subprocess
import sys

SKIP = 77

# The file types the corpus is made of: those the library claims and those
# of its neighbours (AIFF) that it must refuse.
EXTENSIONS = {".wav", ".au", ".snd", ".mp1", ".mp2", ".mp3", ".mpg", ".aif", ".aiff", ".aifc"}
MPEG_EXTENSIONS = {".mp1", ".mp2", ".mp3", ".mpg"}

# MPEG decoders differ in the last bits of their float arithmetic only.
MPEG_MIN_SNR_DB = 90.0


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def corpus_sets(cache):
    """(name prefix, folder, recursive) of each set of test files."""
    sets = []
    for folder in sorted(glob.glob(os.path.join(cache, "Audio-Scan-*", "t"))):
        sets.append(("libaudio-scan-perl/t", folder, True))
    for folder in sorted(glob.glob(os.path.join(cache, "taglib-*", "tests", "data"))):
        sets.append(("taglib/tests/data", folder, False))
    for folder in ("/usr/lib/python3.11/test/audiodata", "/usr/lib/python3.11/test/sndhdrdata"):
        if os.path.isdir(folder):
            sets.append(("python3.11/test/" + os.path.basename(folder), folder, False))
    try:
        import scipy.io

        folder = os.path.join(os.path.dirname(scipy.io.__file__), "tests", "data")
        if os.path.isdir(folder):
            sets.append(("scipy/io/tests/data", folder, False))
    except ImportError:
        pass
    return sets


def list_files(sets):
    files = []
    for prefix, folder, recursive in sets:
        pattern = os.path.join(folder, "**", "*") if recursive else os.path.join(folder, "*")
        for path in sorted(glob.glob(pattern, recursive=recursive)):
            if os.path.isfile(path) and os.path.splitext(path)[1].lower() in EXTENSIONS:
                files.append((prefix + "/" + os.path.relpath(path, folder), path))
    return files


def run(command, timeout=120):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def read_wav(path):
    """(channels, rate, samples as float64 frames x channels) or None."""
    import soundfile

    try:
        data, rate = soundfile.read(path, dtype="float64", always_2d=True)
    except Exception:
        return None
    return data.shape[1], rate, data


# --- Our side -------------------------------------------------------------

# The writer format that holds the reader's samples exactly (the law
# formats are decoded into 16-bit PCM, as libsndfile decodes them).
OUTPUT_FORMAT = {
    "PCM 8-bit": "PCM 8-bit",
    "PCM 16-bit": "PCM 16-bit",
    "PCM 24-bit": "PCM 24-bit",
    "PCM 32-bit": "PCM 32-bit",
    "Float 32-bit": "Float 32-bit",
    "Float 64-bit": "Float 64-bit",
    "mu-Law": "PCM 16-bit",
    "A-Law": "PCM 16-bit",
}


def ours_decode(audioconv, info, path, scratch):
    fmt = OUTPUT_FORMAT.get(info.get("sampleFormat"), "Float 32-bit")
    out = scratch + ".ours.wav"
    result = run([audioconv, "-q", "--quantizer", "0", "--format", fmt, path, out])
    if result.returncode != 0:
        return None
    return read_wav(out)


# --- Peers ----------------------------------------------------------------


def mpg123_decode(path, scratch):
    out = scratch + ".mpg123.wav"
    result = run(["mpg123", "-q", "-e", "f32", "-w", out, path])
    if result.returncode != 0 or not os.path.exists(out):
        return None
    decoded = read_wav(out)
    if decoded is None or decoded[2].shape[0] == 0:
        return None
    return decoded


def ffmpeg_decode(path, scratch):
    out = scratch + ".ffmpeg.wav"
    result = run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-vn", "-c:a", "pcm_f32le", out])
    if result.returncode != 0 or not os.path.exists(out):
        return None
    decoded = read_wav(out)
    if decoded is None or decoded[2].shape[0] == 0:
        return None
    return decoded


def min_snr_db(sample_format, mpeg):
    """The agreement wanted: MPEG decoders differ in their last float bits;
    all else is exact."""
    return MPEG_MIN_SNR_DB if mpeg else math.inf


def within_float_precision(reference, test, bits):
    """Whether every sample is within two steps of `bits`-bit integers or the
    precision of a 32-bit float (24 bits of mantissa), whichever is more."""
    import numpy

    n = min(reference.shape[0], test.shape[0])
    if n == 0:
        return True
    ref = reference[:n]
    allowed = numpy.maximum(2.0 / 2.0 ** (bits - 1), numpy.abs(ref) * 2.0**-23)
    return bool(numpy.all(numpy.abs(ref - test[:n]) <= allowed))


def best_lag(reference, test, window=1 << 16, most=4 * 1152):
    """The shift of `test` against `reference` (frames; positive: test
    starts later in the sound) that matches them best."""
    import numpy

    a = reference[:window].mean(axis=1)
    b = test[:window].mean(axis=1)
    n = 1
    while n < len(a) + len(b):
        n *= 2
    spectrum = numpy.fft.rfft(a, n) * numpy.conj(numpy.fft.rfft(b, n))
    correlation = numpy.fft.irfft(spectrum, n)
    lags = list(range(0, most + 1)) + list(range(-most, 0))
    best = max(lags, key=lambda lag: correlation[lag % n])
    return best


def snr_db(reference, test):
    import numpy

    n = min(reference.shape[0], test.shape[0])
    if n == 0:
        return math.inf
    ref = reference[:n]
    diff = test[:n] - ref
    noise = float(numpy.sum(diff * diff))
    signal = float(numpy.sum(ref * ref))
    if noise == 0.0:
        return math.inf
    if signal == 0.0:
        return -math.inf
    return 10.0 * math.log10(signal / noise)


# --- Tags as mutagen reads them --------------------------------------------


def clean(text):
    """The text as the library stores a tag: cut at a zero, leading blanks
    and trailing blanks and control characters dropped, inner control
    characters made blanks."""
    text = text.split("\0", 1)[0].lstrip(" ")
    text = text.rstrip("".join(chr(c) for c in range(0x21)))
    return "".join(" " if ord(c) < 0x20 else c for c in text)


def as_shown(text):
    """Latin-1 frames that hold UTF-8 bytes: audioconv shows the bytes as
    UTF-8, mutagen as Latin-1 letters."""
    try:
        return text.encode("latin-1").decode("utf-8")
    except (UnicodeEncodeError, UnicodeDecodeError):
        return text


BOOKKEEPING = ("iTun", "MusicMatch_", "Songs-DB_")


def mutagen_tags(path):
    import mutagen.id3

    try:
        id3 = mutagen.id3.ID3(path)
    except Exception:
        return {}
    tags = {}

    def text_of(frame_id):
        frame = id3.get(frame_id)
        if frame is None or not frame.text:
            return None
        return as_shown(str(frame.text[0]))

    for key, frame_id in (
        ("title", "TIT2"),
        ("artist", "TPE1"),
        ("album", "TALB"),
        ("composer", "TCOM"),
        ("copyright", "TCOP"),
        ("subject", "TIT3"),
        ("publisher", "TPUB"),
    ):
        value = text_of(frame_id)
        if value is not None:
            tags[key] = clean(value)
    value = text_of("TRCK")
    if value is not None:
        tags["track"] = clean(value.split("/", 1)[0])
    value = text_of("TDRC")
    if value is not None:
        tags["year"] = clean(value)
    if "TCON" in id3:
        tags["genre"] = [clean(as_shown(g)) for g in id3["TCON"].genres]

    best_rank, best = 0, None
    for frame in id3.getall("COMM"):
        if frame.desc.startswith(BOOKKEEPING) or not frame.text:
            continue
        text = clean(as_shown(str(frame.text[0])))
        rank = 3 if frame.desc == "" else 2
        if text and rank > best_rank:
            best_rank, best = rank, text
    for frame in id3.getall("TXXX"):
        if frame.desc.lower() == "comment" and frame.text and best_rank < 1:
            text = clean(as_shown(str(frame.text[0])))
            if text:
                best_rank, best = 1, text
    if best is not None:
        tags["comment"] = best
    return tags


def genre_agrees(ours, theirs):
    import mutagen.id3

    if not theirs:
        return ours is None
    if ours is None:
        return False
    if ours.startswith("(") and ")" in ours:
        number = ours[1 : ours.index(")")]
        if number.isdigit() and int(number) < len(mutagen.id3.TCON.GENRES):
            return mutagen.id3.TCON.GENRES[int(number)] == theirs[0]
    return ours in theirs


def tag_differences(ours, theirs, stem):
    differences = []
    keys = ["title", "artist", "album", "composer", "copyright", "subject", "publisher",
            "track", "year", "genre", "comment"]
    for key in keys:
        mine = ours.get(key)
        other = theirs.get(key)
        if key == "title" and other is None and mine == stem:
            mine = None  # the file name stands in for a missing title
        if key == "genre":
            same = genre_agrees(mine, other)
        elif key == "year" and mine is not None and other is not None:
            same = other.startswith(mine) and (len(other) == len(mine) or not other[len(mine)].isdigit())
        else:
            same = (mine or None) == (other or None)
        if not same:
            differences.append("tag:" + key)
    return differences


# --- One file --------------------------------------------------------------


def compare(audioconv, name, path, info, scratch):
    """The differences found in one file, as a sorted list of keys, and a
    note for the log."""
    extension = os.path.splitext(path)[1].lower()
    mpeg = extension in MPEG_EXTENSIONS
    ours = None if "error" in info else ours_decode(audioconv, info, path, scratch)

    peers = {}
    if mpeg:
        peers["mpg123"] = mpg123_decode(path, scratch)
        peers["ffmpeg"] = ffmpeg_decode(path, scratch)
    else:
        peers["libsndfile"] = read_wav(path)
    readable = {k: v for k, v in peers.items() if v is not None}

    differences = []
    notes = []
    if ours is None and not readable:
        return [], "refused by all"
    if ours is None:
        return ["refused"], "ours: " + info.get("reason", info.get("error", "failed"))
    if not readable:
        return ["peers-refuse"], "no peer reads it"

    # mpg123 is the reference for MPEG audio; ffmpeg stands in where it
    # reads nothing.
    peer = next(iter(readable))
    channels, rate, samples = readable[peer]
    for other, decoded in readable.items():
        if other != peer:
            notes.append(f"{other} {decoded[2].shape[0]} frames")
    if channels != ours[0]:
        differences.append("channels")
    if rate != ours[1]:
        differences.append("rate")
    if samples.shape[0] != ours[2].shape[0]:
        differences.append("length")
        notes.append(f"{peer} {samples.shape[0]} ours {ours[2].shape[0]}")
    if channels == ours[0]:
        wanted = min_snr_db(info.get("sampleFormat", ""), mpeg)
        snr = snr_db(samples, ours[2])
        if info.get("sampleFormat") == "PCM 32-bit" and within_float_precision(samples, ours[2], 32):
            snr = math.inf  # 32-bit integers pass through 32-bit floats
        if snr < wanted:
            lag = best_lag(samples, ours[2])
            shifted = snr_db(samples[lag:], ours[2]) if lag >= 0 else snr_db(samples, ours[2][-lag:])
            if lag != 0 and shifted >= wanted:
                differences.append("offset")
                notes.append(f"ours {lag:+d} frames against {peer}")
            else:
                differences.append("samples")
                notes.append(f"{peer} SNR {snr:.1f} dB")

    if mpeg:
        stem = os.path.splitext(os.path.basename(path))[0]
        tags = dict(info.get("tags", {}))
        differences += tag_differences(tags, mutagen_tags(path), stem)
    return sorted(set(differences)), "; ".join(notes)


# --- The table ---------------------------------------------------------------


def read_table(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 4:
                raise SystemExit(f"{path}:{number}: want 4 tab-separated fields: name, differences, kind, reason")
            name, differences, kind, reason = fields
            table[name] = (sorted(set(differences.split(","))), kind, reason)
    return table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--audioconv", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--cache", default=os.environ.get("AUDIO_CORPUS_DIR", "/var/cache/audio-corpus"))
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", help="compare only the files whose name holds this text")
    args = parser.parse_args()

    try:
        import mutagen  # noqa: F401
        import numpy  # noqa: F401
        import soundfile  # noqa: F401
    except ImportError as error:
        skip(f"{error.name} is missing (python3-mutagen, python3-soundfile, python3-numpy: scripts/setup.sh)")
    for tool in ("mpg123", "ffmpeg"):
        if shutil.which(tool) is None:
            skip(f"{tool} is missing (scripts/setup.sh)")
    sets = corpus_sets(args.cache)
    have = {prefix.split("/")[0] for prefix, _, _ in sets}
    missing = {"libaudio-scan-perl", "taglib", "python3.11", "scipy"} - have
    if missing:
        skip(f"test files missing from {args.cache} or the system: {', '.join(sorted(missing))} "
             "(scripts/setup.sh fetches them)")

    files = list_files(sets)
    if args.only:
        files = [f for f in files if args.only in f[0]]
    if not files:
        print("no file to compare")
        return 1
    table = read_table(args.table)
    os.makedirs(args.scratch, exist_ok=True)

    result = run([args.audioconv, "--info", "--json"] + [path for _, path in files], timeout=600)
    infos = json.loads(result.stdout.decode("utf-8"))
    if len(infos) != len(files):
        print(f"audioconv --info gave {len(infos)} entries for {len(files)} files")
        return 1

    def one(index):
        name, path = files[index]
        scratch = os.path.join(args.scratch, f"{index:04d}")
        try:
            return compare(args.audioconv, name, path, infos[index], scratch)
        finally:
            for leftover in glob.glob(scratch + ".*"):
                os.remove(leftover)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        outcomes = list(pool.map(one, range(len(files))))

    failures = []
    counts = {"agree": 0}
    for (name, _), (differences, note) in zip(files, outcomes):
        listed = table.get(name)
        shown = ",".join(differences) if differences else "agree"
        if listed is None:
            if differences:
                failures.append(f"NEW DIFFERENCE  {name}: {shown} ({note})")
            elif note == "refused by all":
                counts["refused by all"] = counts.get("refused by all", 0) + 1
            else:
                counts["agree"] += 1
            continue
        expected, kind, reason = listed
        if differences == expected:
            counts[kind] = counts.get(kind, 0) + 1
            print(f"as listed ({kind})  {name}: {shown}: {reason}")
        elif not differences:
            failures.append(f"NO LONGER DIFFERS  {name}: listed as {','.join(expected)} ({kind}): remove the entry")
        else:
            failures.append(f"CHANGED  {name}: {shown} ({note}), listed as {','.join(expected)} ({kind})")
    if not args.only:
        names = {name for name, _ in files}
        for name in sorted(set(table) - names):
            failures.append(f"NOT IN THE CORPUS  {name}: remove the entry")

    print(f"\n{len(files)} files: " + ", ".join(f"{n} {k}" for k, n in sorted(counts.items())))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
