#!/usr/bin/python3
"""Reading audio in Python: audioconv against python-soundfile (libsndfile,
which decodes MP3 through mpg123), in one process pinned to one core,
interpreter start-up excluded; medians of 5.

    AUDIOCONV_LIBRARY=build/native/libAudio.so PYTHONPATH=python \\
        /usr/bin/python3 bench/python_read.py [--work DIR] [--runs 5] [--core N]

The inputs (240 s of stereo 44.1 kHz: a 16-bit WAV made by sox, an MP3 at
128 kbit/s made by lame) are made in DIR once and reused."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import soundfile
from scipy.signal import resample_poly

import audioconv


def make_inputs(folder):
    wav = os.path.join(folder, "bench-240s.wav")
    mp3 = os.path.join(folder, "bench-240s.mp3")
    if not os.path.exists(wav):
        subprocess.run(
            ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "240",
             "sine", "200-4000", "pinknoise", "gain", "-6"],
            check=True,
        )
    if not os.path.exists(mp3):
        subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
    return wav, mp3


def median_seconds(calls, runs):
    """Median wall-clock and CPU seconds of each call; the calls take turns,
    so that a change in the machine's load falls on both alike. On a busy
    machine the CPU time is the steadier figure."""
    for call in calls:
        call()  # warm: the file in the page cache, the code paged in
    wall = [[] for _ in calls]
    cpu = [[] for _ in calls]
    for _ in range(runs):
        for index, call in enumerate(calls):
            start, start_cpu = time.perf_counter(), time.process_time()
            call()
            wall[index].append(time.perf_counter() - start)
            cpu[index].append(time.process_time() - start_cpu)
    return [(statistics.median(w), statistics.median(c)) for w, c in zip(wall, cpu)]


def soundfile_16k_mono(path):
    data, rate = soundfile.read(path, dtype="float32")
    mono = data.mean(axis=1)
    return resample_poly(mono, 160, 441).astype(np.float32), 16000


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "audioconv-bench"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=None, help="the core to pin to (default: the last allowed)")
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)
    wav, mp3 = make_inputs(options.work)
    core = options.core if options.core is not None else max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {core})

    cases = [
        ("240 s MP3 into float32", 0.7,
         lambda: audioconv.read(mp3), lambda: soundfile.read(mp3, dtype="float32")),
        ("240 s WAV into float32", 1.5,
         lambda: audioconv.read(wav), lambda: soundfile.read(wav, dtype="float32")),
        ("240 s MP3 as 16 kHz mono", 0.5,
         lambda: audioconv.read(mp3, rate=16000, channels=1), lambda: soundfile_16k_mono(mp3)),
    ]
    print("audioconv %s, library %d.%d.%d (%s); soundfile %s, libsndfile %s; core %d, medians of %d"
          % (audioconv.__version__, *audioconv.library_version(), audioconv.library_path(),
             soundfile.__version__, soundfile.__libsndfile_version__, core, options.runs))
    print("| Read | audioconv | soundfile | ratio | audioconv CPU | soundfile CPU | CPU ratio | goal |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    failed = False
    for name, goal, ours, theirs in cases:
        ours_data, ours_rate = ours()
        theirs_data, theirs_rate = theirs()
        assert ours_rate == theirs_rate, (ours_rate, theirs_rate)
        # The same length within a decoder's delay, so that both did the work.
        assert abs(len(ours_data) - len(theirs_data)) < 4000, (len(ours_data), len(theirs_data))
        (a, a_cpu), (b, b_cpu) = median_seconds([ours, theirs], options.runs)
        ratio = a / b
        failed |= ratio > goal
        print("| %s | %.3f s | %.3f s | %.2f | %.3f s | %.3f s | %.2f | ≤ %.1f |"
              % (name, a, b, ratio, a_cpu, b_cpu, a_cpu / b_cpu, goal))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
