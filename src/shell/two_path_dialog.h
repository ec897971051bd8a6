// Dialog 265 ("2 Browser"): two paths, each with its label, its edit field and a "Browse" button that asks for a
// file of its own filter. OK is refused while either path is empty.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class CTwoPathDlg : public QDialog {
    Q_OBJECT
public:
    CTwoPathDlg(QWidget* parent, const std::string& caption, const std::string& label1, const std::string& label2,
                const std::string& path1, const std::string& path2, std::string filter1, std::string filter2);

    std::string Path(int index) const;
    QLineEdit* Edit(int index) const { return index == 0 ? m_edit1 : m_edit2; }
    QPushButton* BrowseButton(int index) const { return index == 0 ? m_browse1 : m_browse2; }

    void accept() override;

private:
    void Browse(QLineEdit* edit, const std::string& filter);

    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    QPushButton* m_browse1 = nullptr;
    QPushButton* m_browse2 = nullptr;
    std::string m_filter1, m_filter2;
};

// Shows the dialog: 1 with both paths written back after OK, 0 after Cancel.
int UiAskTwoPaths(const std::string& caption, const std::string& label1, const std::string& label2, std::string& path1,
                  std::string& path2, const std::string& filter1, const std::string& filter2);
