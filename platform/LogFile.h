#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The log file: UTF-8 text that starts with the byte-order mark (EF BB BF), every line
// followed by CR LF, and that only ever grows.
//
// AppendLogLines adds lines at its end:
// - a missing file is made with the mark and the lines;
// - a file with the mark gets only the new lines, appended where it lies: older bytes are
//   never read whole or written again, so a save costs the new lines alone, works in a
//   folder the user may not write to, and keeps the file's owner. A last line without its
//   line break gets one first (CR LF, or the LF a lone CR lacks);
// - a file without the mark is written once more whole, as the mark, its lines (split at
//   CR LF, LF or CR) each followed by CR LF, and the new lines; owner and mode are kept.
//   A file that is not valid UTF-8 is never written (a UTF-16 file, for instance).
// Nothing is ever written through a link or made at a link's target, only a regular file
// is opened (without waiting: a FIFO is never waited on), and a read-only file is never
// written. False, with the file as it was and the reason in *reason, when the lines could
// not all be written.
bool AppendLogLines(const QString& path, const QStringList& lines, QString* reason = nullptr);

// The same for lines already in the file's form: UTF-8, each line followed by CR LF.
bool AppendLogBytes(const QString& path, const QByteArray& lines, QString* reason = nullptr);
