// Dialog units of a font: a quarter of its mean character width across and
// an eighth of its character height down.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "ui/resources.h"

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int BaseX() const { return BaseUnitX; }
    int BaseY() const { return BaseUnitY; }
    int X(int units) const { return ui::DialogUnitsToPixels(units, BaseUnitX, 4); }
    int Y(int units) const { return ui::DialogUnitsToPixels(units, BaseUnitY, 8); }
    QRect Map(const ui::DialogRect& r) const { return QRect(X(r.X), Y(r.Y), X(r.Width), Y(r.Height)); }
    QSize Map(int width, int height) const { return QSize(X(width), Y(height)); }

private:
    int BaseUnitX;
    int BaseUnitY;
};

// The font of the form and the About box.
QFont DialogFont();
