#!/usr/bin/env bash
# Fails on a commit whose subject is longer than 72 characters, or that is
# not a merge and has no body (the body says why). History before this check
# was added is left as it was written; a shallow clone checks what it holds.
#   check_commit_messages.sh SOURCE_DIR
set -euo pipefail
cd "${1:?source folder}"
git rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout" >&2; exit 1; }
self=tests/lint/check_commit_messages.sh
since=$(git log --diff-filter=A --format=%H -- "$self" | tail -n 1)
if [[ -n $since ]]; then
  commits=$(echo "$since"; git rev-list "$since..HEAD")
elif [[ $(git rev-parse --is-shallow-repository) == true ]]; then
  commits=$(git rev-list HEAD)
else
  echo "commit messages: $self is not committed yet, nothing to check"
  exit 0
fi
faults=0
checked=0
while read -r commit; do
  [[ -n $commit ]] || continue
  checked=$((checked + 1))
  subject=$(git log -1 --format=%s "$commit")
  if ((${#subject} > 72)); then
    echo "${commit:0:10}: subject of ${#subject} characters (at most 72): $subject"
    faults=$((faults + 1))
  fi
  parents=$(git log -1 --format=%p "$commit" | wc -w)
  if ((parents < 2)) && [[ -z $(git log -1 --format=%b "$commit" | tr -d '[:space:]') ]]; then
    echo "${commit:0:10}: no body saying why: $subject"
    faults=$((faults + 1))
  fi
done <<<"$commits"
((faults == 0)) || exit 1
echo "commit messages: $checked commits clean"
