// DialogUtilities: the small dialog-side services: set a control's text from
// UTF-8 or to a number grouped by thousands, the line height of a font, and
// the dialog-unit conversion that turns a template's positions into pixels
// by the dialog font's metrics. User-interface thread only.
#pragma once

#include <QRect>
#include <cstdint>

class QDialog;
class QFont;
class QWidget;

namespace DialogUtilities {

// The control of the dialog whose "controlId" property is id, or null.
QWidget* GetDlgItem(const QWidget* dialog, int id);

// Sets the control's text (line edits, labels, buttons); nothing when the
// control is missing.
void SetDialogTextUtf8(const QWidget* dialog, int id, const char* utf8);
// The number in decimal, grouped by threes with the user's thousands
// separator, a minus sign first for negatives.
void SetDialogNumber(const QWidget* dialog, int id, int32_t number);

// Height plus external leading of the font as drawn on window, in pixels.
int FontLineHeight(const QWidget* window, const QFont& font);

// Dialog units of a font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    // Widens the horizontal unit, if need be, so that pixels fit into a
    // box of the given width in dialog units. A font whose letters are
    // wider for their average than the template's font would otherwise
    // cut the end off a label.
    void Fit(int pixels, int widthUnits);
    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    double BaseX() const { return baseX_; }
    double BaseY() const { return baseY_; }

  private:
    double baseX_;
    double baseY_;
};

}  // namespace DialogUtilities
