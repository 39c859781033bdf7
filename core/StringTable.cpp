/*
 * Holds the Japanese texts compiled into the program and finds them by number. Lookup and listing
 * both draw on one table, built on first use and never changed afterwards, so no call has to come
 * before another. Names of file kinds are kept out of that table: a number not found there is
 * passed on to core/FileKinds, and the listing merges in the numbers that module reports. A text
 * reaches the caller as a QString decoded from UTF-8 bytes, with its placeholders still unfilled.
 */
#include "core/StringTable.h"

#include "core/FileKinds.h"

#include <algorithm>
#include <map>

namespace {

// The map sits inside a function so that it is built when first asked for. A static object in
// another source file can therefore ask for a text during start-up without depending on the order
// in which files are initialised. Only reading is possible through the const reference, so threads
// can share it without a lock.
const std::map<int, const char*>& Table()
{
    // Entries may stand in any order, since the map sorts by id. If an id is entered twice, the
    // first text is kept and the later one dropped without an error; an id left out also compiles
    // and is then looked up among the kind names. Placeholders such as %1 are filled by number, so
    // a rewording may move them but must keep their meaning. A digit right after one would join
    // it: "%1" followed by "0" reads as %10. In "(%3%)" the last percent sign is plain text.
    // sCannotWrite carries %s, which QString::arg leaves alone.
    static const std::map<int, const char*> table = {
        {sConfirmCaption, "確認"},
        {sConfirmQuestion, "次の拡張子以外のファイルを全て削除しますか？"},
        {sDoneCaption, "完了"},
        {sDoneText, "プロセスは正常に終了しました。"},
        {sBusyCaption, "注意"},
        {sBusyText, "削除処理中はこのソフトを終了できません。\n\nもうしばらくお待ちください。"},
        {sCompanionCaption, "エラー"},
        {sCompanionText, "エクスプローラーのリンク削除を回避するための連携フォルダのリネームに失敗しました。"},
        // The maker's list is not published yet; a reserved name keeps the banner on its default.
        {sSponsorListUrl, "https://marrowgate.example/mrgt/sponsored.csv"},
        {sSponsorDefaultText, "[PR] 今爆売れしてるのは何？楽天市場の売れ筋ランキングをチェックしよう！"},
        {sSponsorDefaultUrl, "https://ranking.rakuten.co.jp/"},
        {sKeepListLabel, "削除せずに残す拡張子: "},
        {sSmallImageNotice, "ただし、削除対象外の拡張子であっても、表示サイズが小さい画像（jpg, jpeg, png, gif, bmp, webp, avif, heic, hif）は削除されます。"},
        {sCannotWrite, "%s に書き込めません"},
        {sLogWriteFailed, "ログファイルに記録できませんでした: "},
        {sPreviewToTrash, "ごみ箱に移動します。"},
        {sPreviewPermanent, "完全に削除します。元に戻せません。"},
        {sPreviewTotals, "削除: %1 個のファイル (%2)"},
        {sPreviewMoreFolders, "…ほか %1 個のフォルダ"},
        {sPreviewNoFolder, "フォルダが含まれていないため、何も削除されません。"},
        {sPreviewNothing, "削除されるものはありません。"},
        {sPreviewChecking, "確認中: %1 個のファイル (Esc で中止)"},
        {sDetailsExtension, "%1: %2 個 (%3)"},
        {sDetailsNoExtension, "(拡張子なし)"},
        {sDetailsStay, "残るファイル: %1 個"},
        {sDetailsSmallImages, "うち小さい画像: %1 個"},
        {sDetailsFolders, "削除される空のフォルダ: %1 個"},
        {sRefusedTarget, "%1 は整理できません。ルートフォルダとホームフォルダそのものは対象にできません。中のフォルダを指定してください。"},
        {sStopQuestion, "処理を中止しますか？"},
        {sStopped, "処理を中止しました。"},
        {sFailedCount, "%1 個のファイルを削除できませんでした。"},
        {sDetailsSystemEntries, "うち Windows のシステムファイル（隠し・システム属性、常に残ります）: %1 個"},
        {sPreviewPlaceholders, "オンライン専用のファイル: %1 個（ダウンロードせず、中身も読みません。画像の大きさは調べないので、小さい画像としては削除しません）"},
        {sHandOverRefused, "Marrowgate は別の権限（管理者として実行など）で既に開いているため、フォルダを渡せません。開いているウィンドウを閉じてから、もう一度お試しください。"},
        {sPreviewNoTrash, "注意: 次のフォルダではごみ箱を使えないため、そのファイルは削除されずに残ります（完全に削除するには「削除せずにごみ箱に移動する」を外してください）:"},

        {sSizeBytes, "%1 バイト"},
        {sChosenFolderGoes, "選んだフォルダ %1 は空になるため、フォルダごと削除されます。"},
        {sChosenFolderRemoved, "選んだフォルダ %1 は空になったため、フォルダごと削除しました。"},
        {sDoneCountsTrash, "ごみ箱へ移動: %1 個、失敗: %2 個、残る: %3 個"},
        {sLogCannotShow, "ログファイルを表示できるプログラムが見つかりません。ログファイルの場所: %1"},

        {sValuableWarning, "注意: %1 も削除されます"},
        {sValuableKindCount, "%1 %2 個 (%3)"},
        {sListSeparator, "、"},
        {sStaysSummary, "残る: %1 個%2"},
        {sNothingStays, "注意: 残すファイルはありません。残す拡張子 (%1) のファイルは見つからず、すべてのファイルが削除されます。"},

        {sProgressFiles, "%1 / %2 個のファイル (%3%)"},
        {sProgressRate, "毎秒 %1 個"},
        {sProgressLeft, "残り %1"},
        {sProgressFolder, "整理中: %1"},
        {sProgressUndo, "ごみ箱から元に戻しています"},
        {sProgressWaiting, "待機中: %1"},
        {sProgressWaitingHint, "この処理が終わると、次のフォルダを確認します:"},
        {sStopButton, "中止"},
        {sStopHint, "処理を中止します (Esc)"},
        {sRefusedNothingLeft, "整理できるフォルダがないため、何も削除しません。"},

        {sDoneWithProblems, "処理は終了しましたが、すべては完了していません。"},
        {sDoneCounts, "削除: %1 個、失敗: %2 個、残る: %3 個"},
        {sDoneSkipped, "対象外として飛ばしたもの: %1 個"},
        {sDoneUndoHint, "「元に戻す」(Ctrl+Z) でごみ箱から元の場所に戻せます。"},
        {sShowLogButton, "ログファイルを表示"},
        {sLogFilePlace, "ログファイル: %1"},
        {sUndoNow, "元に戻す"},
        {sPathMissing, "%1 は存在しません。"},
        {sPathNotFolder, "%1 はフォルダではありません。"},
        {sPathCannotOpen, "%1 を開けません（%2）。"},
        {sStartNoInstanceFolder, "起動できません: 実行中の印を置く自分専用のフォルダを作れませんでした（%1）。"},
        {sCliHelp, "使い方: marrowgate-cli [オプション] フォルダ...\n"
         "        marrowgate-cli --undo [RUN] [-y] [-n]\n"
         "        marrowgate-cli --history\n"
         "各フォルダから、残す拡張子以外のファイルをすべて削除します。Marrowgate の\n"
         "ウィンドウと同じ処理・同じログで、既定値は settings.ini の設定です。\n"
         "\n"
         "  -k, --keep LIST         残す拡張子（コンマ区切り。既定: 設定の一覧）\n"
         "  -p, --permanent         完全に削除する（既定: 設定のモード）\n"
         "      --trash             ごみ箱に移動する\n"
         "  -s, --small-images WxH  残す画像でも W x H ピクセル未満なら削除する\n"
         "  -n, --dry-run           削除されるもの・残るものを表示し、何も削除しない\n"
         "  -y, --yes               確認しない（指定しないと端末で y/N を尋ね、\n"
         "                          端末がなければ何もしない）\n"
         "      --json              プレビューと結果を JSON で標準出力に出す\n"
         "      --no-log            ログファイルに記録しない\n"
         "      --undo [RUN]        ごみ箱に移動したファイルを元に戻す（前回か RUN）\n"
         "      --history           元に戻せる実行の一覧（RUN: その番号か ID）\n"
         "  -q, --quiet             エラーだけを表示する\n"
         "  -v, --verbose           ログの各行をその都度表示する\n"
         "      --list              削除されるファイル (-n) または削除したファイルを\n"
         "                          1 行に 1 つ表示する\n"
         "  -0, --null              一覧の名前をそのままのバイト列で、NUL 区切りで\n"
         "                          表示する (xargs -0 用)\n"
         "  -h, --help              このヘルプを表示する\n"
         "  -V, --version           バージョンを表示する\n"
         "\n"
         "終了コード: 0 完了、1 失敗または飛ばしたファイルがある、2 使い方の誤り、\n"
         "3 拒否（対象にできないフォルダ、または未確認）、130 Ctrl+C で中止"},
        {sCliUsageError, "marrowgate-cli: %1\n"
         "詳しくは marrowgate-cli --help を見てください。"},
        {sCliUnknownOption, "不明なオプション: %1"},
        {sCliMissingValue, "オプション %1 には値が必要です"},
        {sCliBadSize, "ピクセル数の指定（幅x高さ、例: 300x300）ではありません: %1"},
        {sCliNoFolder, "フォルダが指定されていません"},
        {sCliUndoWithFolders, "--undo に指定できるのは元に戻す実行 1 つだけで、--history には何も指定できません"},
        {sCliBothModes, "--permanent と --trash は同時に指定できません"},
        {sCliPrompt, "実行しますか？ [y/N] "},
        {sCliNoTerminal, "実行しませんでした: 確認する端末がありません。確認なしで実行するには --yes を付けてください。"},
        {sCliNotConfirmed, "中止しました。何も削除していません。"},
        {sCliDryRun, "試行のみ: 何も削除していません。"},
        {sCliCounts, "削除: %1 個、失敗: %2 個、飛ばした: %3 個、残った: %4 個（%5 秒）"},
        {sCliUndoCount, "前回ごみ箱に移動した %1 個のファイルを元に戻せます。"},
        {sCliProblems, "処理できなかったもの:"},
        {sCliSmallImages, "小さい画像: 幅 %1 px 未満または高さ %2 px 未満"},
        {sCliError, "エラー: %1"},
        {sCliNoValue, "オプション %1 は値を取りません"},
        {sCliHistoryLine, "%1  %2  %3 個のファイル  %4  [%5]"},
        {sCliNoSuchRun, "元に戻せる実行 %1 はありません（一覧: marrowgate-cli --history）"},
        {sCliInterrupted, "（中断）"},
        {sCliInUse, "（使用中）"},
        {sCliCountsTrash, "ごみ箱へ移動: %1 個、失敗: %2 個、飛ばした: %3 個、残った: %4 個（%5 秒）"},
        {sCliNullWithJson, "--null と --json は同時に指定できません"},
        {sCliWriteError, "marrowgate-cli: 標準出力に書き込めません (write error): %1"},

        {sUndoCaption, "元に戻す"},
        {sUndoQuestion, "前回ごみ箱に移動した %1 個のファイルを元に戻しますか？"},
        {sUndoNothing, "元に戻せるごみ箱への移動はありません。"},
        {sUndoDone, "%1 個のファイルを元に戻しました。"},
        {sUndoFailed, "%1 個のファイルを元に戻せませんでした。"},
        {sUndoNotInTrash, "ごみ箱にありません"},
        {sUndoOtherRecord, "ごみ箱の記録が別の場所を指しています"},
        {sUndoPlaceTaken, "元の場所に別のものがあります"},
        {sUndoRecordUnreadable, "元に戻すための記録を読めません: "},
        {sUndoRecordNotSpent, "元に戻すための記録を更新できませんでした: "},
        {sUndoInUse, "元に戻すための記録を別の Marrowgate が使用中です（実行中か、元に戻している最中）。終わってからもう一度試してください: "},
        {sUndoLeft, "%1 個は記録に残しました。もう一度元に戻すと再試行します。"},
        {sRecordNotWritten, "元に戻すための記録を書き込めませんでした。記録されなかったファイルは元に戻せません（ごみ箱には残っています）: "},
        {sUndoEarlier, "前の実行を元に戻す"},
        {sUndoRunLine, "%1 の実行: %2"},

        {sWindowCaption, "Marrowgate  ver 2.2.0"},
        {sConditionsTitle, "(1) 条件設定"},
        {sKeepListTitle, "削除対象外とする拡張子（それ以外は全て削除）"},
        {sKeepListDefault, "jpg,png,webp"},
        {sKeepListHint, "削除せずに残したい拡張子をコンマ区切りで入力してください。"},
        {sDeleteSmallImageOption, "削除対象外の拡張子であっても、表示サイズが小さい画像は削除する"},
        {sImageFormats, "画像: jpg, jpeg, png, gif, bmp, webp, avif, heic, hif"},
        {sThresholdTitle, "小さい画像とみなす表示サイズ（閾値）"},
        {sWidthLabel, "横幅"},
        {sWidthDefault, "300"},
        {sWidthUnit, "px 未満"},
        {sHeightLabel, "高さ"},
        {sHeightDefault, "300"},
        {sHeightUnit, "px 未満"},
        {sUseTrashOption, "削除せずにごみ箱に移動する"},
        {sEnableLogOption, "ログファイルに削除結果を記録する"},
        {sFoldersTitle, "(2) 対象フォルダを登録"},
        {sDropHint, "ここにフォルダ（複数可）をドラッグ＆ドロップ"},
        {sIconDropHint, "（アイコンへのドラッグ＆ドロップも可）"},
        {sResultsTitle, "(3) 削除結果"},
        {sBannerPlaceholder, "RichEdit1"},
        {sChooseFoldersCaption, "対象フォルダを選択"},
        {sProgressName, "進行状況"},
    };
    // The map has static storage, so this reference, and the iterators and text pointers taken
    // from it, outlive the call.
    return table;
}

} // namespace

// The table is asked first and the kind names second, so an id present in both would show the
// table's text. An id known to neither gets whatever BuiltInKindName returns; no check here
// catches it.
QString BuiltInString(int id)
{
    // find is used rather than operator[], which would insert an empty entry for an unknown id and
    // does not compile on a const map.
    const auto it = Table().find(id);
    // The end test must come before it->second is read. For 1122 the entry is found and its three
    // UTF-8 bytes become the single character "、"; 1130 has no entry, so BuiltInKindName(1130)
    // answers. The literals must be stored as UTF-8 for this decoding to be right.
    return it == Table().end() ? BuiltInKindName(id) : QString::fromUtf8(it->second);
}

// Collects from the same two sources that BuiltInString consults, so a further source of texts has
// to be added to both functions.
QList<int> BuiltInStringIds()
{
    QList<int> ids;
    for (const auto& [id, text] : Table())
        ids.append(id);
    // Appended as a block after the table's ids. Duplicates are not removed: an id held by both
    // sources would be listed twice.
    ids.append(KindNameIds());
    // The map already yields its ids in ascending order, but the appended block breaks it: 1130
    // would stand after 2023. Sorting the whole list puts it between 1124 and 1140.
    std::sort(ids.begin(), ids.end());
    return ids;
}
