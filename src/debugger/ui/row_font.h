// The font the debugger's row views draw their text in: the text windows' fixed font, whose text needs no shaping
// (one glyph a character), which keeps a page's repaint short.
#pragma once

#include <QFont>

#include "debugger/ui/text_view.h"

inline QFont DbgRowFont()
{
    QFont font = TextViewFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}
