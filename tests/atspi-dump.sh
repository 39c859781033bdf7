#!/usr/bin/env bash
# What a screen reader hears of the window, read over a real AT-SPI bus: the program runs on
# a private X server (with-xvfb.sh) and a private session bus with its own accessibility
# bus; tools/atspi-dump.py reads the tree as Orca would. Each field has its own name, the
# drop link is a link with a press action, the progress bar and the log have names.
# Skipped (exit 77) where the AT-SPI bus or its Python client is missing (scripts/setup.sh
# installs them). Usage: atspi-dump.sh MRGT
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || skip "at-spi-bus-launcher (at-spi2-core) is missing"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is missing"
/usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')" 2>/dev/null \
  || skip "the AT-SPI client for Python (python3-gi, gir1.2-atspi-2.0) is missing"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run"
cp "$program" "$tmp/MRGT"

cat >"$tmp/session.sh" <<INNER
set -euo pipefail
"$launcher" --launch-immediately &
launcher_pid=\$!
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data" "$tmp/MRGT" &
pid=\$!
status=0
/usr/bin/python3 "$here/tools/atspi-dump.py" MRGT >"$tmp/dump.txt" || status=\$?
kill \$pid; wait \$pid 2>/dev/null || true
kill \$launcher_pid 2>/dev/null || true
exit \$status
INNER
"$here/with-xvfb.sh" dbus-run-session -- bash "$tmp/session.sh" 2>"$tmp/errors.txt" \
  || { cat "$tmp/errors.txt" >&2; echo "FAIL: no dump of the window over AT-SPI" >&2; exit 1; }

expected='filler "Marrowgate  ver 2.2.0"
  panel "(1) 条件設定"
    label "削除対象外とする拡張子（それ以外は全て削除）"
    text "削除対象外とする拡張子（それ以外は全て削除）"
    check box "削除対象外の拡張子であっても、表示サイズが小さい画像は削除する" (Toggle)
    label "画像: jpg, jpeg, png, gif, bmp, webp, avif, heic, hif"
    label "小さい画像とみなす表示サイズ（閾値）"
    label "横幅"
    text "小さい画像とみなす表示サイズ（閾値） 横幅"
    label "px 未満"
    label "高さ"
    text "小さい画像とみなす表示サイズ（閾値） 高さ"
    label "px 未満"
    check box "削除せずにごみ箱に移動する" (Toggle)
    check box "ログファイルに削除結果を記録する" (Toggle)
  panel "(2) 対象フォルダを登録"
    link "ここにフォルダ（複数可）をドラッグ＆ドロップ" (Press)
    label "（アイコンへのドラッグ＆ドロップも可）"
  panel "(3) 削除結果"
    text "(3) 削除結果"
  progress bar "進行状況" (Increase, Decrease)
  push button "中止" (Press)
  label ""
  label ""
  link "[PR] 今爆売れしてるのは何？楽天市場の売れ筋ランキングをチェックしよう！" (Press)'
actual=$(cat "$tmp/dump.txt")
[ "$actual" = "$expected" ] || { echo "FAIL: the accessible tree differs:"; diff <(echo "$expected") <(echo "$actual"); exit 1; }
echo "the window over AT-SPI: $(wc -l <"$tmp/dump.txt") accessibles, each as expected"
