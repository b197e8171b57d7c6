# shellcheck shell=bash
# Sourced by the scripts that run one real pass of each build side by side
# (scripts/compare-windows-pass.sh, scripts/pass-phase-times.sh):
#   . scripts/two-builds-pass.sh NAME
# with windows_build and linux_build set. Sets linux_program and
# windows_program, makes the work folder $work (/tmp/mimozabs-NAME-XXXXXX,
# removed on exit with the site and a private Wine prefix), enters the Wine
# environment on a kept virtual display (the caller's prefix when
# MIMOZABS_WINE_ROOT names one, as in the test stage, else a private one) and
# starts the sample site, its port in $port.
# shellcheck disable=SC2034,SC2154  # the caller sets the builds, uses the programs
linux_program=$linux_build/src/ui/qt/mimozabs
# shellcheck disable=SC2034,SC2154
windows_program=$windows_build/src/ui/win32/mimozabs.exe

work=$(mktemp -d "/tmp/mimozabs-$1-XXXXXX")
site_pid=
# shellcheck source=own-processes.sh
. scripts/own-processes.sh
own_processes_mark "two_builds_$1"
cleanup() {
  local status=$?
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null
  [ -z "${own_wine:-}" ] || mimozabs_wine_stop 2>/dev/null || true
  # In a caller's prefix, Wine's own processes are the caller's to stop,
  # and the caller checks.
  [ -z "${own_wine:-}" ] || own_processes_check || status=1
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
if [ -z "${MIMOZABS_WINE_ROOT:-}" ]; then own_wine=1; fi
export MIMOZABS_WINE_KEEP_DISPLAY=1
# shellcheck source=wine-env.sh
. scripts/wine-env.sh "${MIMOZABS_WINE_ROOT:-$work/wine}"
# shellcheck source=sample-site.sh
. scripts/sample-site.sh
start_sample_site "$work/site.out"
# shellcheck disable=SC2034  # used by the caller
port=$site_port
