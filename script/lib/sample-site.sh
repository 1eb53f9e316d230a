# shellcheck shell=bash
# Sourced by the scripts that make reports of the sample site.
#
#   sample_site DEST   copies sample/site to DEST, without the reports a run
#                      in sample/site itself may have left, and gives its log
#                      files the last-write times of sample/log-times, in the
#                      local time of TZ (as "TZ=Europe/Berlin sample_site DEST").
# A file that sample/log-times names and the site lacks ends it with status 1.
sample_site() {
    local dest=$1 sample file day clock
    sample=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../sample" && pwd)
    cp -r "$sample/site" "$dest"
    rm -f "$dest"/Reports/*.zip
    while read -r file day clock _; do
        if [[ -z $file || $file == \#* ]]; then
            continue
        fi
        if [[ ! -f $dest/$file ]]; then
            echo "sample_site: sample/log-times names $file, which sample/site lacks" >&2
            return 1
        fi
        touch -d "$day $clock" "$dest/$file"
    done <"$sample/log-times"
}
