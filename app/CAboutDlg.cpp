/*
 * Builds the fixed-size About box by hand: each control is placed in dialog units computed from an
 * 8-point copy of the application font, and OK is wired to accept.
 */
#include "app/CAboutDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "app/DialogUtilities.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("About Halyn"));
    QFont font = QApplication::font();
    font.setPointSize(8);
    setFont(font);
    // The units come from the font set just above, so the box's size and every rectangle scale
    // with it; the font has to be set before this line.
    const DialogUtilities::DialogUnits units(font);
    setFixedSize(units.X(235), units.Y(55));

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/halyn/halyn.png")).pixmap(units.X(20), units.Y(20)));
    icon->setGeometry(units.Rect(11, 12, 20, 20));
    auto* name = new QLabel(QStringLiteral("Wendrake Zerivoza Redaded"), this);
    name->setGeometry(units.Rect(40, 10, 130, 8));
    auto* line =
        new QLabel(QStringLiteral("Halyn %1: many indexes, searched as one. GPL-3.0-or-later.")
                       .arg(QStringLiteral(HALYN_VERSION)),
                   this);
    line->setGeometry(units.Rect(40, 25, 188, 20));
    line->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Carries its id in the same "controlId" property that the main dialog's template controls
    // carry.
    ok->setProperty("controlId", 1);
    ok->setDefault(true);
    ok->setGeometry(units.Rect(178, 7, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
