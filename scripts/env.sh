# Shared build settings for the project's scripts. Source it; it changes nothing on disk but the cache folder.
GV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
GV_BUILD_DIR=${GV_BUILD_DIR:-$GV_ROOT/build}
GV_JOBS=${GV_JOBS:-$(nproc)}

# ccache in a fixed folder outside the clone; paths made relative so fresh clones hit the cache.
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/gullyvane-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$GV_ROOT")}
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
mkdir -p "$CCACHE_DIR" 2>/dev/null || { export CCACHE_DIR=$HOME/.cache/gullyvane-ccache; mkdir -p "$CCACHE_DIR"; }

gv_configure() {
  local build_dir=$1; shift
  local generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$GV_ROOT" -B "$build_dir" "${generator[@]}" \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@"
  else
    cmake -S "$GV_ROOT" -B "$build_dir" "$@" >/dev/null
  fi
}
