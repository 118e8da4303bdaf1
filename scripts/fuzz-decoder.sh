#!/usr/bin/env bash
# Builds the decoder fuzzer with clang and runs it for a while on a corpus
# seeded with the conformance streams: scripts/fuzz-decoder.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DAUDIO_BUILD_FUZZ=ON -DAUDIO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target decoder_fuzzer
corpus="$build/decoder-corpus"
mkdir -p "$corpus"
for f in tests/data/vectors/*.bit; do head -c 6000 "$f" >"$corpus/seed-$(basename "$f")"; done
"$build/fuzz/decoder_fuzzer" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -print_final_stats=1 \
  -timeout=10 "$corpus"
