#!/usr/bin/env bash
# Every catalogue of po/LINGUAS compiles (msgfmt --check: format, header, plural forms) and
# translates every text the sources and the desktop files have now: none untranslated, none
# fuzzy, none missing. Cheap: CI runs it before the build (.ci/run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$root/po/extract.sh" "$work/mirel.pot" 2>/dev/null
status=0
while read -r lang; do
  case "$lang" in ''|'#'*) continue ;; esac
  po="$root/po/$lang.po"
  if [ ! -f "$po" ]; then echo "po: $lang is in LINGUAS but po/$lang.po is missing"; status=1; continue; fi
  if ! msgfmt --check -o /dev/null "$po"; then echo "po: $lang.po does not compile"; status=1; continue; fi
  # Against today's texts: a text added to the sources and not yet translated shows here.
  msgmerge --quiet --no-fuzzy-matching -o "$work/$lang.po" "$po" "$work/mirel.pot"
  stats="$(msgfmt --statistics -o /dev/null "$work/$lang.po" 2>&1)"
  untranslated="$(msgattrib --untranslated --no-obsolete "$work/$lang.po" | grep -c '^msgid ' || true)"
  fuzzy="$(msgattrib --only-fuzzy --no-obsolete "$work/$lang.po" | grep -c '^msgid ' || true)"
  # msgattrib prints the header entry too when anything is left.
  [ "$untranslated" -gt 0 ] && untranslated=$((untranslated - 1))
  [ "$fuzzy" -gt 0 ] && fuzzy=$((fuzzy - 1))
  if [ "$untranslated" -ne 0 ] || [ "$fuzzy" -ne 0 ]; then
    echo "po: $lang.po: $untranslated untranslated, $fuzzy fuzzy ($stats)"
    { msgattrib --untranslated --no-obsolete "$work/$lang.po"; msgattrib --only-fuzzy --no-obsolete "$work/$lang.po"; } |
      grep '^msgid ' | grep -v '^msgid ""$' | head -20 || true
    status=1
  else
    echo "po: $lang.po: $stats"
  fi
done < "$root/po/LINGUAS"
exit $status
