# Sourced by tools/test and tools/fuzz: the two build trees that CI uses, and stage timing.

# build/: GCC, RelWithDebInfo, with tests and benchmarks, per file as the default configuration
# builds: the one tree where a source missing an include or a using fails (a unity batch lends it
# what the sources before it brought in). OFF is given, not left to the default, so that a tree
# configured in batches before is switched.
configure_normal_tree() {
  cmake -S . -B "$1" -G Ninja -DTESSERA_UNITY_BUILD=OFF
}

# build-sanitize/: clang with the address and undefined-behaviour sanitizers. The same
# objects serve the sanitizer test run and the libFuzzer targets.
configure_sanitize_tree() {
  CC=clang CXX=clang++ cmake -S . -B "$1" -G Ninja -DTESSERA_UNITY_BUILD=ON \
    -DTESSERA_SANITIZE=ON -DTESSERA_FUZZ=ON -DTESSERA_BUILD_BENCHMARKS=OFF
}

# Runs a command and prints "time: <stage>: <seconds> s"; .ci/run collects these lines.
timed() {
  local stage=$1 start
  shift
  start=$(date +%s)
  "$@"
  echo "time: $stage: $(( $(date +%s) - start )) s"
}
