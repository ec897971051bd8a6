// The font the debugger's row views draw their text in: the text windows' fixed font, whose text needs no shaping
// (one glyph a character), which keeps a page's repaint short.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QString>

#include <vector>

#include <algorithm>

#include "debugger/ui/text_view.h"

inline QFont DbgRowFont()
{
    QFont font = TextViewFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Draws a text one character a cell: character i at x + i * cellWidth on the baseline, whatever the font's own
// advance, in one glyph run.
inline void DbgDrawCells(QPainter& p, const QRawFont& font, int x, int baseline, int cellWidth, const QString& text)
{
    if (text.isEmpty())
        return;
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        positions.append(QPointF(x + i * cellWidth, baseline));
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.drawGlyphRun(QPointF(0, 0), run);
}
