# Sourced (not run) by the Windows test stage, the Wine test runner and the
# demo: a private 32-bit Wine prefix for this run (the programs are 32-bit,
# as on a 32-bit Windows: run them with `wine`, Wine's 32-bit side), Wine's
# own messages off, and a Japanese locale made with localedef into a private
# folder, so that the ANSI code page is 932 as on a Japanese Windows.
#
#   . scripts/wine-env.sh [FOLDER]   (FOLDER holds the prefix and the locale;
#                                     default: a fresh folder under /tmp)
# Afterwards WINEPREFIX, WINEDEBUG, LOCPATH and LANG are exported (LC_ALL unset) and
# mimozabs_wine_stop ends the prefix's wine server.

mimozabs_wine_root=${1:-${MIMOZABS_WINE_ROOT:-}}
if [ -z "$mimozabs_wine_root" ]; then
  mimozabs_wine_root=$(mktemp -d /tmp/mimozabs-wine-XXXXXX)
fi
mkdir -p "$mimozabs_wine_root"
export MIMOZABS_WINE_ROOT=$mimozabs_wine_root

if [ ! -d "$mimozabs_wine_root/locale/ja_JP.UTF-8" ]; then
  mkdir -p "$mimozabs_wine_root/locale"
  localedef -i ja_JP -f UTF-8 "$mimozabs_wine_root/locale/ja_JP.UTF-8" >/dev/null 2>&1 || {
    echo "wine-env: localedef could not make ja_JP.UTF-8 (is the locales package installed?)" >&2
    return 1 2>/dev/null || exit 1
  }
fi
export LOCPATH=$mimozabs_wine_root/locale
export LANG=ja_JP.UTF-8
unset LC_ALL
export WINEPREFIX=$mimozabs_wine_root/prefix
export WINEDEBUG=-all
export WINEARCH=win32
# No Mono or Gecko installer dialogs, no desktop integration.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# No windows on the caller's display, unless the caller asks for them
# (MIMOZABS_WINE_KEEP_DISPLAY=1: the window tests and the demo under X).
if [ -z "${MIMOZABS_WINE_KEEP_DISPLAY:-}" ]; then
  export DISPLAY=
fi
# Debian's wine32 and wine64 packages keep their programs there.
case ":$PATH:" in *:/usr/lib/wine:*) ;; *) export PATH=/usr/lib/wine:$PATH ;; esac

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init >/dev/null 2>&1 || true
  # The windows' font "ＭＳ Ｐゴシック" (and its English name) is IPAPGothic
  # here; without the mapping Wine falls back to a monospaced font.
  for face in 'ＭＳ Ｐゴシック' 'MS PGothic'; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d IPAPGothic /f >/dev/null 2>&1 || true
  done
  # No window manager runs on a virtual display: Wine manages the windows
  # itself, instead of waiting up to two seconds for one at every hide.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  wineserver -w
fi

mimozabs_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
