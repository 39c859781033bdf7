#pragma once

#include <QString>

// The user's runtime folder, else a private folder of the user's in the temp folder: its
// path in folder, and its handle, checked to be the user's; -1 when there is none to
// trust, with why in problem. The temp folder's names are tried in turn (mrgt-UID, then
// mrgt-UID.1 to mrgt-UID.9): the first that is the user's own, or can be made, is taken,
// so every start of the user's finds the same one, and a folder another user made first
// never is. What is made in it is made relative to the handle, so the folder checked is
// the folder used.
int OpenOwnFolder(QString& folder, QString* problem = nullptr);
