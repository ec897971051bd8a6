// The Run window on the screen: a small modeless window with the state text (fixed font) and the "Stop Run"
// button, which becomes the LCD display while the simulator shows the chip's LCD. Its logic is in
// debugger/run_window.h; this window only applies what the logic asks, on its own thread: the run, reset and LCD
// threads never touch it, their requests are queued and each applies the latest state when it runs.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <string>

#include "debugger/run_window.h"

class QLabel;
class QPushButton;

// The LCD display's surface: paints the simulator's picture (g_SimLcd.picture), copied under its lock.
class CLcdDisplayView : public QWidget {
    Q_OBJECT
public:
    explicit CLcdDisplayView(QWidget* parent);
    // The LCD thread drew a new picture: repaint from it without asking the thread for another.
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_ownRepaint = false;
};

class CRunWindowDlg : public QDialog {
    Q_OBJECT
public:
    CRunWindowDlg();

    // What the logic asks, applied on this window's thread.
    void ApplyText(const QString& text);
    void ApplyStopButton();
    void ApplyVisibility();
    void ApplyForm();

    QLabel* StateText() const { return m_text; }
    QPushButton* StopButton() const { return m_stop; }
    CLcdDisplayView* LcdView() const { return m_lcd; }
    // The client rectangle taken when the window was created; the plain form returns to it.
    QRect TemplateClientRect() const { return m_templateClient; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void CentreOnScreen();
    void GiveBackKeyboard();
    // The window that had the keyboard when this one was shown.
    QPointer<QWidget> m_keyboardWindow;
    QLabel* m_text = nullptr;
    QPushButton* m_stop = nullptr;
    CLcdDisplayView* m_lcd = nullptr;
    QRect m_templateClient;
};

// The services with the window. Create makes it (hidden, centred); every other call may come from any thread.
class QtRunWindow : public RunWindowServices {
public:
    void Create() override;
    void SetText(const std::string& text) override;
    void ShowStopButton() override;
    void ApplyVisibility() override;
    void FormChanged() override;
    void PictureChanged() override;

    CRunWindowDlg* Window() const { return m_dlg.load(); }
    void Destroy();

private:
    template <class F>
    void OnWindowThread(F f);
    // Read by the worker threads; set and cleared on the window's thread at start-up and shutdown.
    std::atomic<CRunWindowDlg*> m_dlg{nullptr};
    std::mutex m_textMutex;
    std::string m_text;
};

// The shell's window services for the Run window: installed at start-up before the window is created.
QtRunWindow& DbgQtRunWindow();
// Installs the window services and creates the window (the start-up's Run window step).
void DbgCreateQtRunWindow();
// Destroys the window and puts the headless services back.
void DbgDestroyQtRunWindow();
