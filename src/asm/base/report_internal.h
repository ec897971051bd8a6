// Shared between the reporters and the ERRINFO.MSG loader.
#pragma once

// The first help line of a message (shown after its text), or null.
void AsmSetMessageHelp(int id, const char* help);
const char* AsmMessageHelp(int id);
