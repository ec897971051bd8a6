// CHyperLink: a label that behaves as a hyperlink (the About box's links). It shows its target split at the first
// colon ("%s : %s"), colours itself by its state, takes the hand cursor, shows the target as its tooltip and
// opens the target through the desktop when it is clicked or Space is pressed.
#pragma once

#include <QColor>
#include <QLabel>

#include <functional>
#include <string>

// Style bits.
enum : unsigned {
    kLinkUnderline = 0x01,
    kLinkHoverColour = 0x02,
    kLinkFitToText = 0x04,
    kLinkOpenOnPress = 0x08,
    kLinkTakeFocus = 0x10,
    kLinkNoHandCursor = 0x20,
    kLinkNoActiveColour = 0x40,
};

// The colours every link uses: normal, active, visited, hover.
struct LinkColours {
    QColor normal{0, 0, 255};
    QColor active{0, 128, 128};
    QColor visited{128, 0, 128};
    QColor hover{255, 0, 0};
};
extern LinkColours g_LinkColours;

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    explicit CHyperLink(QWidget* parent = nullptr);

    // Stores the target and shows "%s : %s" of the parts before and after its first colon (without one: " : "
    // and the whole target); the tooltip shows the target.
    void SetLink(const std::string& target);
    void SetLinkText(const std::string& text);
    // Opens the target: a result above 32 marks the link visited; otherwise a beep and the reason.
    void OpenLink();

    const std::string& Target() const { return m_target; }
    bool Visited() const { return m_visited; }
    bool Active() const { return m_active; }
    unsigned Style() const { return m_style; }
    // The colour the link draws in now.
    QColor CurrentColour() const;

    // The text a target is shown as.
    static std::string LinkDisplayText(const std::string& target);

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Restyle();
    void FitToText();

    bool m_active = false;
    bool m_hover = false;
    bool m_visited = false;
    unsigned m_style = kLinkUnderline | kLinkFitToText | kLinkTakeFocus;
    std::string m_target;
};

// Opens a target with the desktop's handler for it: a value above 32 on success, else the reason's code (2 not
// found, 31 no application for it). Tests put an opener of their own in place (an empty one: the desktop's).
int UiShellOpen(const std::string& target);
void UiSetShellOpener(std::function<int(const std::string&)> opener);
// "Can't open link:\n\n" and the reason for a code.
std::string UiOpenErrorText(int code);
// The reason in a box with the exclamation icon.
void UiShowOpenError(int code);
