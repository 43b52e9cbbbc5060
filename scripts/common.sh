# Shared by scripts/run and scripts/test.
ZUNO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${ZUNO_JOBS:-$(nproc)}"

# ccache keyed on paths relative to the checkout, so another clone of the project reuses the cache.
export CCACHE_BASEDIR="$ZUNO_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
if command -v ccache >/dev/null 2>&1; then
  ccache --max-size=8G >/dev/null 2>&1 || true
fi

zuno_configure_and_build() {
  local preset="$1"
  shift
  cmake --preset "$preset" -S "$ZUNO_ROOT" "$@" >/dev/null
  cmake --build "$ZUNO_ROOT/build/$preset" -j "$JOBS"
}
