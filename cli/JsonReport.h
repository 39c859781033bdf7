#pragma once

#include "engine/CleanupSession.h"

#include <QJsonObject>

struct UndoCounters;

// The parts of --json's one object (documented in the README): the preview by folder and
// extension, the result of a run, the result of an undo. Paths and names as the log shows
// them; sizes in bytes.
namespace JsonReport {

QJsonObject Preview(const Previews& previews);
QJsonObject Result(const RunSummary& summary, double seconds);
QJsonObject Undo(const UndoCounters& counters, int recorded);

} // namespace JsonReport
