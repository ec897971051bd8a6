// CTitleTip: the one title-tip window of the program. A frameless popup above every window that never takes the
// focus; it shows lines of text in the fixed font on the tip colour, sized by the editor's cell. A key press
// while it shows hides it and goes on to the window it was meant for; a click on it hides it and goes to the
// window beneath; it hides when the program loses the focus.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "platform/title_tip.h"

class CTitleTip : public QWidget {
    Q_OBJECT
public:
    explicit CTitleTip(QWidget* parent);
    ~CTitleTip() override;

    // Places and shows the text's lines (split at CR, CR LF or LF): (longest line + 2) character widths by the
    // number of lines times the line height, at the rectangle's corner or centred on the main window.
    void ShowText(const std::string& text, const TipRect* rect);
    void Hide();
    const std::vector<std::string>& Lines() const { return m_lines; }

    // The lines of a tip's text.
    static std::vector<std::string> SplitTipLines(const std::string& text);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::vector<std::string> m_lines;
};

// The window, created once at start-up by the settings load (with the main window as its parent; not without a
// window system, as for `/a`) and closed at shutdown. Without it, shows and hides go to the headless tip. The main
// window (its parent, and the window a tip without a place is centred on) is the one named, else the first
// top-level main window.
void UiCreateTitleTip(QWidget* mainWindow = nullptr);
void UiCloseTitleTip();
// The window while it exists.
CTitleTip* UiTitleTip();
// Installs the window as the title-tip service (and back).
void UiInstallTitleTipService();
void UiUninstallTitleTipService();
