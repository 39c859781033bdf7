/*
 * Gives three of the results a fixed text in the user's language and leaves the others to the
 * reason stored in the failure.
 */
#include "cli/UndoReason.h"

#include "core/ResourceStrings.h"

QString UndoReason(const UndoFailure& failure)
{
    switch (failure.result) {
    case RestoreResult::NotInTrash: return LoadStr(sUndoNotInTrash);
    case RestoreResult::OtherRecord: return LoadStr(sUndoOtherRecord);
    case RestoreResult::PlaceTaken: return LoadStr(sUndoPlaceTaken);
    case RestoreResult::Restored:
    case RestoreResult::Failed: break;
    }
    return failure.reason;
}
