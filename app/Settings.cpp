#include "Unit1.h"

// settings.ini is not read or written yet: the form's defaults apply.
void TForm1::LoadSettings()
{
}

void TForm1::SaveSettings()
{
}
