#!/usr/bin/env bash
# Configure and build one build tree: glimmerhull_build DIR TYPE [cmake options...]
glimmerhull_build() {
  local dir="$1" type="$2"
  shift 2
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null || return 1
  cmake --build "$dir" -j "$(nproc)"
}
