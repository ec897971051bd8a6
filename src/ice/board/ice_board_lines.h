// The board's lines as the probes drive them, before any command protocol runs: the data and control registers
// written and the raw status byte read through g_IcePort.io's E.V.-board slots.
#pragma once

void IceLineData(int byte);
void IceLineControl(int value);
int IceLineStatus();
void IceLineFlush();
