#!/usr/bin/env bash
# Runs the tests of refusals (a file or a folder the system will not let the program read or change)
# as an ordinary user: root, which CI runs as, is refused nothing, so in the plain run they skip.
#   tools/test-unprivileged.sh BUILD
# Each program is copied into a folder that user may read (the build folder may lie where it may not,
# under /root), and runs only its refusal tests, with a home and a temporary folder of that user's own
# and TAMBERLO_TEST_UNPRIVILEGED=1: there a test that cannot make its refusal fails instead of
# skipping, and each named test must have run and passed. Run by an ordinary user, it does nothing:
# the plain run already made the refusals.
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "refusal tests: run by the plain run (not root)"
  exit 0
fi

# The program under BUILD/tests, and one refusal test in it.
tests=(
  "records/test_records PlayerFilesTest.AFileThatCouldNotBeMovedAsideIsNeverWrittenOver"
  "platform/test_platform SettingsStore.AFileThatCannotBeReadIsToldAndKeptAsideBeforeTheFirstWrite"
  "demo/test_demo DemoFile.LoadSaysWhatKeptAFileFromBeingRead"
)

user=nobody
group=$(id -gn "$user")
# Under /tmp, which every user may pass through, whatever TMPDIR names.
work=$(mktemp -d /tmp/tamberlo-unprivileged.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/home"
chown "$user:$group" "$work/home"
chmod 700 "$work/home"

status=0
for entry in "${tests[@]}"; do
  read -r program name <<<"$entry"
  copy=$work/${program##*/}
  [ -e "$copy" ] || install -m 755 "$build/tests/$program" "$copy"
  log=$work/${program##*/}.$name.log
  if ! env HOME="$work/home" TMPDIR="$work/home" TAMBERLO_TEST_UNPRIVILEGED=1 \
    setpriv --reuid="$user" --regid="$group" --clear-groups -- "$copy" --gtest_filter="$name" >"$log" 2>&1 ||
    ! grep -q '^\[  PASSED  \] 1 test\.' "$log"; then
    cat "$log"
    echo "refusal test $name did not pass as $user"
    status=1
  fi
done
((status)) || echo "refusal tests: ${#tests[@]} passed as $user"
exit $status
