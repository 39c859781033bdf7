#pragma once

#include <QString>

// The user's runtime folder, else a private folder of the user's in the temp folder: its
// path in folder, and its handle, checked to be the user's; -1 when there is none to
// trust. What is made in it is made relative to the handle, so the folder checked is the
// folder used.
int OpenOwnFolder(QString& folder);
