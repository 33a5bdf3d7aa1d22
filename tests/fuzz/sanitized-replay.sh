#!/bin/sh
# Replays the fuzz corpus with the fuzzing build's program (AddressSanitizer and
# UndefinedBehaviorSanitizer, clang), brought up to date first. Any finding stops it; the
# last line then names the input.
#   sanitized-replay.sh CMAKE BUILD
cmake="$1"
build="$2"
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "No fuzzing build in $build (./scripts/test and ./scripts/fuzz make it): skipped."
    exit 77
fi
"$cmake" --build "$build" --target test_fuzz_corpus_replay || exit 1
ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    exec "$build/tests/fuzz/test_fuzz_corpus_replay"
