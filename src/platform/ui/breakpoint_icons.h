// The margin icons of breakpoints, of the execution point and of the chosen call-stack entry, drawn by the editor views and the disassembly view.
#pragma once

#include <QRect>

class QPainter;

// Draws icon 362 (an enabled software breakpoint: a red disc), 364 (a disabled one: a red ring) or 365 (a
// hardware one: a red disc with a dark square in it) into the rectangle; any other id draws nothing.
void EditPaintBreakpointIcon(QPainter& p, const QRect& icon, int iconId);
// Draws icon 370 (the execution point, the next statement: a yellow arrow) into the rectangle.
void EditPaintExecutionArrow(QPainter& p, const QRect& icon);
// Draws icon 371 (the line of the chosen call-stack entry: a green arrow of the same shape) into the rectangle.
void EditPaintCallStackArrow(QPainter& p, const QRect& icon);
