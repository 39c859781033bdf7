#pragma once

#include <QString>
#include <QStringView>

// Where a line of text shown in a box or a label may break.

// text as it is laid out in a box or a label that wraps: Japanese has no spaces, and Qt
// may break a line between any two kana or kanji ("編集用マス" / "ター"). Word joiners
// (U+2060, zero width) glue the characters of each word, so that a line breaks only at a
// space, after punctuation, before an opening bracket, or where a run of hiragana (the
// particles and endings that close a phrase) meets the next word. Other text is unchanged.
QString KeepWordsWhole(QStringView text);
