// The instructions of the program image that the emulators' step commands and trace playback test for: a call and
// a return. Pure reads of the image, shared by every kind that steps over calls.
#pragma once

// The length of the call at a code address (1), or 0 when the word there is no call.
int IceIsCallAt(int address);
// 1 when the word at a code address is a return.
int IceIsReturnAt(int address);
