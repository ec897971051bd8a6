/*
 * Defines the shared text metrics, which start at 0, meaning not measured.
 */
#include "platform/ui/text_metrics.h"

int g_EditLineHeight = 0;
int g_EditCharWidth = 0;
int g_EditMarginWidth = 0;
int g_EditCellWidth = 0;
int g_EditCellHeight = 0;
int g_EditCellOffset = 0;
