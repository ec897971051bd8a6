// The state of the three lock keys (Caps Lock, Num Lock, Scroll Lock), for the status bar's CAP, NUM and SCRL
// panes. The keyboard's lights are read from the X server; where the window system cannot tell (no X display,
// the offscreen platform) the keys read as off.
#pragma once

#include <QObject>

#include <functional>

struct KeyboardLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const KeyboardLocks&) const = default;
};

// The lock keys now.
KeyboardLocks ReadKeyboardLocks();

// Puts a reader in place of the window system's (tests); an empty function puts the window system's back.
void SetKeyboardLocksReader(std::function<KeyboardLocks()> reader);

// The lock keys as the status bar shows them. They are read again when one of the three keys is pressed or
// released in the program, and when the program becomes the active one (the keys may have been pressed in another
// program meanwhile); nothing is read while nothing happens. The X server would report a change of its lights only
// as an event of its keyboard extension, which reaches a program through the window system's own native events;
// the keys' own key events come to the program that has the keys on every window system.
class KeyboardLockWatch : public QObject {
    Q_OBJECT
public:
    // Reads the keys, and watches every event of the application from then on.
    explicit KeyboardLockWatch(QObject* parent = nullptr);
    ~KeyboardLockWatch() override;

    const KeyboardLocks& Locks() const { return m_locks; }

signals:
    void locksChanged(const KeyboardLocks& locks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Read();

    KeyboardLocks m_locks;
};
