#!/usr/bin/env bash
# Configure and build one build tree: glimmerhull_build DIR TYPE [cmake options...]
# GLIMMERHULL_BUILD_TARGETS, when set, names the only targets to build (default: all).
glimmerhull_build() {
  local dir="$1" type="$2"
  shift 2
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null || return 1
  local targets=()
  [ -n "${GLIMMERHULL_BUILD_TARGETS:-}" ] && read -r -a targets <<<"--target $GLIMMERHULL_BUILD_TARGETS"
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
