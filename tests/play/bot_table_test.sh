#!/bin/sh
# tools/bot-table.sh run by sh, as people run it: never more bots at once than JOBS, and every run's
# outcome in its place in the table. A stand-in bot notes how many runs are alive when it starts and
# loses with seed 2. Usage: bot_table_test.sh TOOLS/bot-table.sh
set -eu
table_script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/alive"
cat >"$work/bin/tamberlo-bot" <<BOT
#!/bin/sh
touch "$work/alive/\$\$"
ls "$work/alive" | wc -l >>"$work/counts"
sleep 0.3
rm -f "$work/alive/\$\$"
[ "\$4" = 2 ] && exit 3
exit 0
BOT
chmod +x "$work/bin/tamberlo-bot"

sh "$table_script" "$work/bin" "1 2 3 4" "1 2 3" 2 >"$work/table"
cat "$work/table"
most=$(sort -n "$work/counts" | tail -1)
runs=$(wc -l <"$work/counts")
[ "$runs" -eq 12 ] || { echo "expected 12 bot runs, saw $runs" >&2; exit 1; }
[ "$most" -le 2 ] || { echo "$most bots ran at once with JOBS=2" >&2; exit 1; }
expected=$(printf 'level\ts1\ts2\ts3\twins\n1\tW\tL(3)\tW\t2\n2\tW\tL(3)\tW\t2\n3\tW\tL(3)\tW\t2\n4\tW\tL(3)\tW\t2')
[ "$(cat "$work/table")" = "$expected" ] || { echo "the table differs from the runs' outcomes" >&2; exit 1; }
echo "bot-table: 12 runs, at most $most at once"
