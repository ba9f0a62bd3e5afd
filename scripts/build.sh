#!/usr/bin/env bash
# Configure and build one build tree: glimmerhull_build DIR TYPE [cmake options...]
# GLIMMERHULL_BUILD_TARGETS, when set, names the only targets to build (default: all).
glimmerhull_build() {
  local dir="$1" type="$2"
  shift 2
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null || return 1
  [ -n "${GLIMMERHULL_BUILD_TARGETS:-}" ] || {
    cmake --build "$dir" -j "$(nproc)"
    return
  }
  # One target at a time: make given several goals at once builds the targets they share in parallel
  # with themselves (two jobs writing one static library), which breaks the link now and then.
  local target
  for target in $GLIMMERHULL_BUILD_TARGETS; do
    cmake --build "$dir" -j "$(nproc)" --target "$target" || return 1
  done
}
