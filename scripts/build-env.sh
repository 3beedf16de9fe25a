# Sourced by run.sh, test.sh and bench.sh: the compiler cache and the number of build jobs.
# Expects $here (the checkout). Sets $launcher (extra cmake arguments) and $build_jobs.
# CASHIER_BUILD_JOBS keeps a build off a busy machine's cores (e.g. CASHIER_BUILD_JOBS=2).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Paths relative to the checkout, so clones and worktrees share cache hits.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  # Debug info would otherwise tie each cached object to its checkout's folder.
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  # Precompiled headers: ccache cannot see macros or __TIME__ behind them, and the header is
  # rebuilt just before its users, which ccache would otherwise take for a file still changing.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  # A miss costs one compile: the compiler's dependency list, which Ninja asks for anyway, stands in
  # for a second preprocessor pass over every unit.
  export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
  # The settings go into the launcher the build runs, so that a later build from another shell
  # (ninja, cmake --build, an editor) shares the cache too instead of missing it.
  launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_DIR=$CCACHE_DIR;CCACHE_BASEDIR=$CCACHE_BASEDIR;CCACHE_NOHASHDIR=$CCACHE_NOHASHDIR;CCACHE_SLOPPINESS=$CCACHE_SLOPPINESS;CCACHE_DEPEND=$CCACHE_DEPEND;ccache")
fi
# CASHIER_DEBUG_INFO=lines keeps only the line tables of debug information (.ci/run: its build is
# thrown away); every script passes it, so the next one without it builds with full information again.
launcher+=("-DCASHIER_DEBUG_INFO=${CASHIER_DEBUG_INFO:-full}")
# CASHIER_CHECK_BUILD=ON: a build for a test run only (.ci/run), with lighter optimisation; passed
# every time for the same reason.
launcher+=("-DCASHIER_CHECK_BUILD=${CASHIER_CHECK_BUILD:-OFF}")
build_jobs="${CASHIER_BUILD_JOBS:-$(nproc)}"
