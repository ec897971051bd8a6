// A table view whose cells the window paints and edits itself (a delegate draws them, the window's own keys move
// its caret): no grid lines, no wrapping, no corner button, no selection, no edit triggers, no tab navigation, no
// scrolling by dragging, a row at a time on the vertical bar, keyboard focus on click and tab.
#pragma once

class QTableView;

void UiSetPaintedTable(QTableView& view);
