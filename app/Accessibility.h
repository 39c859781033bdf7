#pragma once

// What screen readers are told of the window's own kinds of control: a LinkLabel is a
// link with a press action (as a click, Enter or Space); the log (LogMemo) is read-only
// multi-line text whose lines can be read. Installed once, before the first such control
// is asked about.
void InstallAccessibility();
