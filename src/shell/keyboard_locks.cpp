/*
 * Reads the three lock lights and reports their changes to the program. A watch sits in the
 * application's event stream; a lock key or the program's activation makes it read again, and it
 * signals only when the result differs from the last one. Reading goes through a replaceable
 * reader, or else through X calls looked up at run time on Qt's own display connection.
 */
#include "shell/keyboard_locks.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

#include <array>

namespace {

// The few calls of the X library's keyboard extension that the lights need, looked up when first used, so that
// the program needs the library only where it runs on X (where it is always present).
struct XkbCalls {
    using InternAtom = unsigned long (*)(void* display, const char* name, int onlyIfExists);
    using GetNamedIndicator = int (*)(void* display, unsigned long name, int* index, int* state, void* map,
                                      int* real);
    using GetIndicatorState = int (*)(void* display, unsigned int device, unsigned int* state);
    InternAtom internAtom = nullptr;
    GetNamedIndicator getNamedIndicator = nullptr;
    GetIndicatorState getIndicatorState = nullptr;
    bool loaded = false;
};

constexpr unsigned int kXkbUseCoreKeyboard = 0x0100;

const XkbCalls& Calls()
{
    // The lookup runs once, and a failed one is remembered too. The library is never closed, since
    // the pointers kept here lead into it.
    static const XkbCalls calls = [] {
        XkbCalls c;
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return c;
        c.internAtom = reinterpret_cast<XkbCalls::InternAtom>(dlsym(lib, "XInternAtom"));
        c.getNamedIndicator = reinterpret_cast<XkbCalls::GetNamedIndicator>(dlsym(lib, "XkbGetNamedIndicator"));
        c.getIndicatorState = reinterpret_cast<XkbCalls::GetIndicatorState>(dlsym(lib, "XkbGetIndicatorState"));
        // All three or nothing: callers test only this flag before they use the pointers.
        c.loaded = c.internAtom && c.getNamedIndicator && c.getIndicatorState;
        return c;
    }();
    return calls;
}

void* XDisplay()
{
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? static_cast<void*>(x11->display()) : nullptr;
}

KeyboardLocks ReadFromX()
{
    void* display = XDisplay();
    const XkbCalls& x = Calls();
    if (!display || !x.loaded)
        return {};
    // The lights' numbers, found by their names once per display; -1 for a light the keyboard does not have.
    static void* indexedFor = nullptr;
    static std::array<int, 3> index{-1, -1, -1};
    // Asking the server for names is done only when the display differs from the last one; later
    // reads fetch just the light bits.
    if (indexedFor != display) {
        indexedFor = display;
        const char* names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
        for (int i = 0; i < 3; ++i) {
            int n = -1, on = 0, real = 0;
            const unsigned long atom = x.internAtom(display, names[i], 0);
            index[static_cast<size_t>(i)] =
                atom != 0 && x.getNamedIndicator(display, atom, &n, &on, nullptr, &real) ? n : -1;
        }
    }
    unsigned int lights = 0;
    // This call returns 0 for success, unlike the lookup above, where nonzero means found.
    if (x.getIndicatorState(display, kXkbUseCoreKeyboard, &lights) != 0)
        return {};
    const auto lit = [&](int i) {
        const int n = index[static_cast<size_t>(i)];
        // The range test keeps the shift defined for -1 and for numbers past the 32 bits. With
        // lights = 5 (binary 101), lights 0 and 2 are lit and 1 is not.
        return n >= 0 && n < 32 && ((lights >> n) & 1u) != 0;
    };
    // The order must match both names above and the fields of KeyboardLocks.
    return {lit(0), lit(1), lit(2)};
}

std::function<KeyboardLocks()>& Reader()
{
    static std::function<KeyboardLocks()> reader;
    return reader;
}

}  // namespace

KeyboardLocks ReadKeyboardLocks()
{
    return Reader() ? Reader()() : ReadFromX();
}

void SetKeyboardLocksReader(std::function<KeyboardLocks()> reader)
{
    Reader() = std::move(reader);
}

// The first reading goes straight into m_locks, so it raises no signal; users take the starting
// state from Locks().
KeyboardLockWatch::KeyboardLockWatch(QObject* parent) : QObject(parent), m_locks(ReadKeyboardLocks())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                Read();
        });
}

KeyboardLockWatch::~KeyboardLockWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool KeyboardLockWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            Read();
    }
    // The key is only observed: it goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

void KeyboardLockWatch::Read()
{
    const KeyboardLocks now = ReadKeyboardLocks();
    if (now == m_locks)
        return;
    // Stored before the signal, so that a slot calling Locks() already gets the new state.
    m_locks = now;
    emit locksChanged(now);
}
