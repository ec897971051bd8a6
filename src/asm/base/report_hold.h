// Reports held back while an assembly may still be thrown away and made again: the code-option step can insert
// lines into the source at the end of an assembly, after which every line the assembly reported is off. While a
// hold lasts, the Build-pane lines and the message-file text are kept aside, in order, and counted as if posted.
// Delivering posts them as they came; dropping forgets them and puts the counts back as they were when the hold
// began. Either ends the hold; outside a hold both do nothing.
#pragma once

#include <string>

void AsmHoldReports();
void AsmDeliverHeldReports();
void AsmDropHeldReports();

// Writes text as it stands to the message file (nothing while there is none; kept aside during a hold).
void AsmWriteErrFileText(const std::string& text);
