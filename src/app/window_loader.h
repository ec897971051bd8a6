// The program's window lives in the module k7asm_window.so, loaded only when the window opens, so that a build
// from the command line never loads the Qt libraries.
#pragma once

// Loads the window module (beside the program, or in the installed library folder) and runs the windowed program
// with the arguments. A module that cannot be loaded is reported on standard error and ends the program with 2.
int AppRunWindowModule(int argc, char** argv);
