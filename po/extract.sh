#!/usr/bin/env bash
# Extracts every translatable text into a template (po/mirel.pot by default): the sources'
# marked texts (the marking functions of src/platform/core/i18n.h), the desktop entry and the
# AppStream metadata. Run from anywhere; the `pot` build target runs it too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/po/mirel.pot}"
version="$(sed -n 's/^project(mirel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$root"
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$work/sources"
xgettext --language=C++ --from-code=UTF-8 \
  --keyword=tr --keyword=N_ --keyword=trc:1c,2 --keyword=NC_:1c,2 \
  --keyword=trn:1,2 --keyword=trCount:1,2 \
  --add-comments=TRANSLATORS: --sort-by-file \
  --package-name=Mirel --package-version="${version:-0}" --msgid-bugs-address="Settings, Feedback" \
  --files-from="$work/sources" -o "$work/mirel.pot"
# The desktop entry and the metainfo, joined to the same template.
xgettext --join-existing --from-code=UTF-8 \
  packaging/mirel.desktop.in packaging/mirel.metainfo.xml.in -o "$work/mirel.pot"
mv "$work/mirel.pot" "$out"
