// Dialog units, numbers in dialog fields and the font line height.
#include "app/DialogUtilities.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "environment/SystemUtilities.h"

namespace {

// The checks read the unit rules off a concrete 8-point font: BaseY equals the font's line height,
// and eight vertical units make one BaseY. Four horizontal units make one BaseX, rounded half up
// to a whole pixel.
TEST(DialogUtilitiesTest, DialogUnitsFollowTheFontAndWidenToFitAText) {
    QFont font;
    font.setPointSize(8);
    DialogUtilities::DialogUnits units(font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(units.BaseY(), metrics.height());
    EXPECT_EQ(units.Y(8), metrics.height());
    EXPECT_EQ(units.X(4), static_cast<int>(units.BaseX() + 0.5));
    // Neighbouring boxes meet exactly, whatever the rounding.
    EXPECT_EQ(units.Rect(7, 7, 118, 8).right() + 1, units.Rect(125, 7, 10, 8).left());

    // Fit is asked to make 89 units at least twice their present width, so X(89) must then reach
    // that width. A later request for only 1 pixel must not undo it.
    const int before = units.X(89);
    units.Fit(before * 2, 89);
    EXPECT_GE(units.X(89), before * 2);
    units.Fit(1, 89);  // never narrows
    EXPECT_GE(units.X(89), before * 2);
}

// Controls are found through their controlId property, so the test tags a line edit and a label
// with ids and writes to them only through those ids.
TEST(DialogUtilitiesTest, ControlTextsAndNumbers) {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setProperty("controlId", 1002);
    auto* label = new QLabel(&dialog);
    label->setProperty("controlId", 1014);
    const std::string& sep = SystemUtilities::ThousandsSeparator();

    DialogUtilities::SetDialogNumber(&dialog, 1002, 1234567);
    // The digits are grouped in threes with whatever separator the system reports; the minus sign
    // stays in front of the first group.
    EXPECT_EQ(edit->text().toStdString(), "1" + sep + "234" + sep + "567");
    DialogUtilities::SetDialogNumber(&dialog, 1002, -5000);
    EXPECT_EQ(edit->text().toStdString(), "-5" + sep + "000");
    DialogUtilities::SetDialogTextUtf8(&dialog, 1014, "caf\xc3\xa9");
    EXPECT_EQ(label->text(), QString::fromUtf8("caf\xc3\xa9"));
    DialogUtilities::SetDialogTextUtf8(&dialog, 4242, "nowhere");  // no such control: nothing
    // An id that no control carries gives a null lookup and not an error.
    EXPECT_EQ(DialogUtilities::GetDlgItem(&dialog, 4242), nullptr);

    QFont font;
    const QFontMetrics metrics(font, &dialog);
    // The line height counts the font's leading as well as its height, measured for the dialog's
    // device; with no widget it is 0.
    EXPECT_EQ(DialogUtilities::FontLineHeight(&dialog, font), metrics.height() + metrics.leading());
    EXPECT_EQ(DialogUtilities::FontLineHeight(nullptr, font), 0);
}

}  // namespace
