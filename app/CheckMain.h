#pragma once

namespace zepa {

// "zepa --check ...": the check in the terminal, without a display or the browser engine.
// Its exit status: 0 without problems, 1 with problems, 2 for a usage error.
bool wantsCheck(int argc, char* argv[]);
int runCheckCommand(int argc, char* argv[]);

// A copy of the program named "zepa-check" (or "_zepa-check") checks the material in its own
// folder and shows the report in a window of ZEPA's own browser. Needs the application.
bool startedForCheck();
int runCheckWindow();

// "zepa --usage FOLDER ...": every pupil's usage log below a save base as one table, in the
// terminal, without a display; 0 when it was made, 2 for a usage error.
bool wantsUsage(int argc, char* argv[]);
int runUsageCommand(int argc, char* argv[]);

// A copy named "zepa-usage" (or "_zepa-usage") shows the table of the save folder that the
// program beside it would use, in a window of ZEPA's own browser.
bool startedForUsage();
int runUsageWindow();

} // namespace zepa
