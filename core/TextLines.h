#pragma once

#include <QByteArray>
#include <QStringList>

// Decodes bytes as strict UTF-8 and splits the text into lines. A leading byte-order
// mark (EF BB BF) is skipped; lines end at CR LF, a lone LF or a lone CR, and a break at
// the very end adds no empty line. Any byte sequence that is not valid UTF-8 (overlong
// forms, surrogates, values past U+10FFFF, a cut sequence) sets *ok to false and gives
// no lines. An empty body, or one that is only the mark, gives no lines and *ok true.
QStringList DecodeUtf8Lines(const QByteArray& bytes, bool* ok);
