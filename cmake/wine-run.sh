#!/bin/sh
# Runs a cross-built Windows program under wine, in the prefix named by
# WINEPREFIX, which is made ready on first use:
#   - wineboot -i creates it;
#   - wine's own fonts (MS Sans Serif, Tahoma, Marlett) are put into its
#     Fonts folder, where the prefix's font list looks for them; without
#     them dialogs are laid out in a substitute font of other metrics;
#   - windows are drawn on $DISPLAY when there is one and on wine's null
#     display driver otherwise, so window tests run on a machine without X.
# Several test runs may start at once; a lock lets one of them do the setup.
#
#   wine-run.sh PROGRAM [ARGS...]   run PROGRAM
#   wine-run.sh --init              only make the prefix ready
set -eu

: "${WINEPREFIX:?WINEPREFIX must name the prefix to use}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No offers to download Mono or Gecko.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINE="${CASEWRIGHT_WINE:-wine}"

ready="$WINEPREFIX/.casewright-ready"
if [ ! -f "$ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$ready" ]; then
            "$WINE" wineboot -i >/dev/null 2>&1
            "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null 2>&1
            for dir in /usr/share/wine/fonts /usr/share/wine/wine/fonts; do
                if [ -d "$dir" ]; then
                    cp -n "$dir"/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
                fi
            done
            # The display driver is chosen when the prefix's first process
            # starts: let this session end so that the next one uses it.
            wineserver -w
            touch "$ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if [ "${1:-}" = "--init" ]; then
    exit 0
fi
exec "$WINE" "$@"
