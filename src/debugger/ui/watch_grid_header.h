// The header row of the variable, watch and register grids: " Name", the format column and " Value" in the text
// windows' font, nothing while no debug session is open, and the splitter between the names and the values: a
// press on the band from the name column's edge over the format column (and the width of a window edge beyond)
// drags it, the arrows cursor shows over that band.
#pragma once

#include <QHeaderView>

class WatchGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit WatchGridHeader(QWidget* parent = nullptr);

    // Whether x lies on the splitter's band.
    bool OnSplitter(int x) const;
    bool Dragging() const { return m_dragging; }

signals:
    // A button went down on the header (an open edit ends).
    void pressed();
    // The splitter moved (live) or was let go: the name column's new width as the pointer puts it.
    void nameWidthDragged(int width);
    void nameWidthChosen(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
    int m_grabOffset = 0;
};
