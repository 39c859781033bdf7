#pragma once

#include "engine/TrashUndo.h"

// Why a file did not go back, in the user's language (the system's words for a failure).
QString UndoReason(const UndoFailure& failure);
