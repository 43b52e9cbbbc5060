# Shared by scripts/run and scripts/test. Sourcing it changes nothing outside this shell: the
# project's ccache settings (base folder, size, sloppiness) travel with each compile command (see
# the compiler launcher in CMakeLists.txt), never into the user's ccache configuration.
ZUNO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${ZUNO_JOBS:-$(nproc)}"

zuno_configure_and_build() {
  local preset="$1"
  shift
  cmake --preset "$preset" -S "$ZUNO_ROOT" "$@" >/dev/null
  cmake --build "$ZUNO_ROOT/build/$preset" -j "$JOBS"
}
