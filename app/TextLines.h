#pragma once

#include <QByteArray>
#include <QStringList>

// The lines of a text file read as strict UTF-8: a leading byte-order mark is skipped,
// lines end at CR LF, CR or LF, and the break after the last line adds no empty line
// (empty bytes give no lines). Any invalid byte sequence makes *ok false and gives no
// lines; a UTF-16 file, for instance, is not text here.
QStringList DecodeUtf8Lines(const QByteArray& bytes, bool* ok);
