// CAboutDlg: the About box, "About Halyn": the product's name, a line on
// what it is, and OK. No behaviour of its own. User-interface thread only.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
