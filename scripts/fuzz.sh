#!/usr/bin/env bash
# Builds the reader fuzzer with clang and runs it for a while on a corpus
# seeded with the test fixtures: scripts/fuzz.sh [SECONDS]. The library is
# built with AddressSanitizer and UndefinedBehaviorSanitizer; a finding stops
# the run and leaves its input as crash-* or timeout-* in the current folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DAUDIO_BUILD_FUZZ=ON -DAUDIO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target reader_fuzzer
corpus="$build/corpus"
mkdir -p "$corpus"
# Seeds: small conformance streams and fixtures, each prefixed with the byte
# that selects a matching extension (0 wav, 1 au, 2 mp3, 3 mp2, 4 mp1).
seed() { { printf "\\x$(printf %02x "$1")"; head -c 20000 "$2"; } >"$corpus/seed-$(basename "$2")"; }
for f in tests/data/vectors/*.bit; do
  case "$f" in *l1-*) seed 4 "$f" ;; *l2-*) seed 3 "$f" ;; *) seed 2 "$f" ;; esac
done
for f in tests/data/*.wav; do [ -e "$f" ] && seed 0 "$f"; done
for f in tests/data/*.au; do [ -e "$f" ] && seed 1 "$f"; done
"$build/fuzz/reader_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
  -timeout=10 "$corpus"
