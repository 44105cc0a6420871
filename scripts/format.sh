#!/usr/bin/env bash
# Formats the C++ files changed since the style was adopted, with the project's .clang-format.
#
#   bash scripts/format.sh           format those files in place
#   bash scripts/format.sh --check   list the ones that are not formatted; exit 1 if there are any
#   bash scripts/format.sh --list    print the files the other two look at
#
# "Changed" means: differing from the commit that added .clang-format (committed or not), plus new
# files git does not ignore. The tree as it was before that commit is never reformatted wholesale,
# so files nobody touches keep their history. The rule needs only the repository's own history, so
# it gives the same answer on a developer's checkout and on CI's clean clone.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=format
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  --list) mode=list ;;
  *) echo "usage: bash scripts/format.sh [--check | --list]" >&2; exit 2 ;;
esac

# Line breaks differ between clang-format releases: the project's style is clang-format 14's.
tool=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then tool=$candidate; break; fi
done
if [ -z "$tool" ]; then
  echo "format: clang-format is not installed (bash scripts/setup.sh installs it)" >&2
  exit 2
fi

base=""
if git rev-parse --git-dir >/dev/null 2>&1; then
  base=$(git log --diff-filter=A --format=%H -- .clang-format 2>/dev/null | tail -n 1 || true)
fi
if [ -z "$base" ]; then
  echo "format: no history of .clang-format here (not a git checkout, or a shallow one); nothing checked" >&2
  exit 0
fi

files=()
while IFS= read -r f; do
  case "$f" in
    *.cpp | *.h) [ -f "$f" ] && files+=("$f") ;;
  esac
done < <({ git diff --name-only --diff-filter=d "$base" --; git ls-files --others --exclude-standard; } | sort -u)

case "$mode" in
  list)
    if [ ${#files[@]} -gt 0 ]; then printf "%s\n" "${files[@]}"; fi
    ;;
  format)
    if [ ${#files[@]} -gt 0 ]; then "$tool" -i "${files[@]}"; fi
    echo "format: ${#files[@]} changed C++ file(s) formatted"
    ;;
  check)
    bad=()
    for f in "${files[@]+"${files[@]}"}"; do
      if ! "$tool" --dry-run -Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
    done
    if [ ${#bad[@]} -gt 0 ]; then
      echo "format: ${#bad[@]} changed file(s) do not follow .clang-format:" >&2
      printf '  %s\n' "${bad[@]}" >&2
      echo "format: fix with 'bash scripts/format.sh' (formats every changed file), or '$tool -i FILE'" >&2
      exit 1
    fi
    echo "format: ${#files[@]} changed C++ file(s) follow .clang-format"
    ;;
esac
