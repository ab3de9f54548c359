#!/usr/bin/env bash
# scripts/test with one failing test planted: every later phase still runs, the
# summary names the failure and the test that could not run here, the closing
# line counts them, and the exit status is non-zero.
#   test_summary.sh SOURCE_DIR
# Runs on a copy of scripts/ beside a CMake project of a few tests with the
# phases' labels and the targets the ThreadSanitizer phase builds.
set -euo pipefail
source_dir=$(cd "${1:?source folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tree=$work/tree
mkdir -p "$tree/.cache"
cp -r "$source_dir/scripts" "$tree/"
# The project's own Node, where setup had to bring one, without fetching it again.
for node in "$source_dir"/.cache/node-*; do
  [[ ! -d $node ]] || ln -s "$node" "$tree/.cache/"
done
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(planted NONE)
option(NEMBA_TSAN "" OFF)
enable_testing()
if(NEMBA_TSAN)
  foreach(target nemba_recording_tests nemba_system_audio_tests nemba_prepared_opus_tests)
    add_custom_target(${target})
  endforeach()
  add_test(NAME recorder_under_tsan COMMAND true)
  set_tests_properties(recorder_under_tsan PROPERTIES LABELS recorder)
else()
  add_test(NAME planted_failure COMMAND false)
  add_test(NAME unit_after COMMAND true)
  add_test(NAME realtime_after COMMAND true)
  add_test(NAME cannot_run_here COMMAND sh -c "echo 'no such device here'; exit 77")
  set_tests_properties(realtime_after cannot_run_here PROPERTIES LABELS sound SKIP_RETURN_CODE 77)
endif()
CMAKE

status=0
out=$("$tree/scripts/test" 2>&1) || status=$?
((status != 0)) || fail "scripts/test passed with a failing test: $out"
summary=$(sed -n '/^\[test\] ---- summary$/,$p' <<<"$out")
expect() {
  grep -qxF "$1" <<<"$summary" || fail "the summary has no line \"$1\": $summary"
}
expect "[test] build: passed"
expect "[test] unit: 1 passed, 1 failed (planted_failure), 0 skipped"
expect "[test] realtime: 1 passed, 0 failed, 1 skipped (cannot_run_here)"
expect "[test] tsan-build: passed"
expect "[test] tsan: 1 passed, 0 failed, 0 skipped"
[[ $(tail -n1 <<<"$out") == "5 passed, 1 failed, 1 skipped" ]] || fail "the closing line: $(tail -n1 <<<"$out")"
echo "1 passed, 0 failed"
