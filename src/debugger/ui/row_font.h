// The font the debugger's row views draw their text in: the text windows' fixed font, whose text needs no shaping
// (one glyph a character), which keeps a page's repaint short.
#pragma once

#include <QFont>
#include <QFontMetrics>

#include <algorithm>

#include "debugger/ui/text_view.h"

inline QFont DbgRowFont()
{
    QFont font = TextViewFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The width of one character cell of that font: the advance of its glyphs, which is what places the text, rather
// than an average over the font.
inline int DbgRowCharWidth(const QFont& font)
{
    return std::max(1, QFontMetrics(font).horizontalAdvance(QLatin1Char('0')));
}
