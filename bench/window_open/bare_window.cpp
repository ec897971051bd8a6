// The toolkit's own share of opening a window: an application, a main window with one plain text editor, shown
// maximised. window_open.sh runs it beside the program, so that what the program adds to it can be told apart.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* text = new QPlainTextEdit(&window);
    text->setPlainText("        CHIP    QL3P7077\n        NOP\n");
    window.setCentralWidget(text);
    window.showMaximized();
    return QApplication::exec();
}
