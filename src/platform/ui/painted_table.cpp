/*
 * Turns off a table view's own grid, selection, editing and tab handling in one call.
 */
#include "platform/ui/painted_table.h"

#include <QTableView>

void UiSetPaintedTable(QTableView& view)
{
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.setCornerButtonEnabled(false);
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setTabKeyNavigation(false);
    view.setAutoScroll(false);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // An always-present bar keeps the viewport's width steady as rows come and go.
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setFocusPolicy(Qt::StrongFocus);
}
