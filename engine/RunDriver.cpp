#include "app/Unit1.h"

#include "app/Application.h"

// Folders dropped on the window. The cleanup run itself is not written yet.
void TForm1::WMDropFiles(const QStringList& paths)
{
    Q_UNUSED(paths);
}

// The folders named on the command line are run on the first activation only.
void TForm1::FormActivate()
{
    if (FirstActivationDone)
        return;
    FirstActivationDone = true;
    if (ParamCount() == 0)
        return;
}
