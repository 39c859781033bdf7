/*
 * Turns the outcome of a preview, a cleanup run and an undo into JSON objects. A preview goes
 * through Totals once for each folder and once for all folders together, so both levels share the
 * same keys. Folder paths and the paths of undo failures pass through ShowName first, and the
 * optional texts through TextOrNull. Nothing is kept between calls.
 */
#include "cli/JsonReport.h"

#include "core/TextFunctions.h"
#include "engine/PreviewTotals.h"
#include "engine/TrashUndo.h"

#include <QJsonArray>

namespace JsonReport {
namespace {

QJsonArray Extensions(const QList<PreviewTotals::Extension>& rows)
{
    QJsonArray array;
    for (const PreviewTotals::Extension& row : rows)
        array.append(QJsonObject{{QStringLiteral("extension"), row.extension},
                                 {QStringLiteral("files"), row.files.count},
                                 {QStringLiteral("bytes"), row.files.bytes}});
    return array;
}

// Readers of the output depend on these key names, and some differ from the fields: folders
// becomes emptyFolders, systemEntries becomes systemFiles, placeholders becomes onlineOnly.
QJsonObject Totals(const PreviewTotals& totals)
{
    return {{QStringLiteral("goes"), totals.goes},
            {QStringLiteral("bytes"), totals.bytes},
            {QStringLiteral("stays"), totals.stays},
            {QStringLiteral("smallImages"), totals.smallImages},
            {QStringLiteral("emptyFolders"), totals.folders},
            {QStringLiteral("systemFiles"), totals.systemEntries},
            {QStringLiteral("onlineOnly"), totals.placeholders},
            {QStringLiteral("byExtension"), Extensions(totals.byExtension)}};
}

// Null in place of an empty string keeps the key in the object, so a reader finds it in either
// case.
QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QJsonObject Preview(const Previews& previews)
{
    QJsonArray folders;
    for (const auto& entry : previews) {
        const FolderPreview& preview = entry.second;
        // A list of this one entry is counted by the same code as the whole preview, so a folder's
        // figures follow the rules of the totals. The inserts below add to that object; insert
        // replaces a key already there, so their names must not repeat one from Totals.
        QJsonObject folder = Totals(PreviewTotals::Of({entry}));
        folder.insert(QStringLiteral("path"), ShowName(entry.first));
        folder.insert(QStringLiteral("files"), preview.files);
        folder.insert(QStringLiteral("skipped"), preview.skipped);
        folder.insert(QStringLiteral("removedItself"), preview.chosenGoes);
        folder.insert(QStringLiteral("noTrash"), TextOrNull(preview.noTrash));
        folders.append(folder);
    }
    return {{QStringLiteral("folders"), folders}, {QStringLiteral("totals"), Totals(PreviewTotals::Of(previews))}};
}

QJsonObject Result(const RunSummary& summary, double seconds)
{
    QJsonArray problems;
    for (const QString& problem : summary.problems)
        problems.append(problem);
    // Seconds are rounded to thousandths: 1.23456 gives 1234.56, then 1235, then 1.235. Dividing
    // by 1000.0 and not by 1000 keeps the fraction.
    return {{QStringLiteral("removed"), summary.removed},
            {QStringLiteral("failed"), summary.failed},
            {QStringLiteral("skipped"), summary.skipped},
            {QStringLiteral("stayed"), summary.stayed},
            {QStringLiteral("stopped"), summary.stopped},
            {QStringLiteral("trash"), summary.trashRun},
            {QStringLiteral("seconds"), qRound(seconds * 1000) / 1000.0},
            {QStringLiteral("problems"), problems},
            {QStringLiteral("problemCount"), summary.problemCount},
            {QStringLiteral("record"), TextOrNull(summary.recordPath)},
            {QStringLiteral("recordError"), TextOrNull(summary.recordError)}};
}

// The recorded figure comes from the caller, the others from counters.
QJsonObject Undo(const UndoCounters& counters, int recorded)
{
    QJsonArray failures;
    for (const UndoFailure& failure : counters.failures)
        failures.append(QJsonObject{{QStringLiteral("path"), ShowName(failure.path)},
                                    {QStringLiteral("reason"), UndoReason(failure)}});
    return {{QStringLiteral("recorded"), recorded},
            {QStringLiteral("restored"), counters.restored},
            {QStringLiteral("failed"), counters.failed},
            {QStringLiteral("stopped"), counters.stopped},
            {QStringLiteral("left"), counters.left},
            {QStringLiteral("failures"), failures},
            {QStringLiteral("recordError"), TextOrNull(counters.recordFailure)}};
}

} // namespace JsonReport
