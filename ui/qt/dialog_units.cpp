#include "ui/qt/dialog_units.h"

#include <QFontMetrics>

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    BaseUnitX = ui::DialogBaseUnitX(metrics.horizontalAdvance(QString::fromLatin1(ui::DialogBaseUnitLetters)));
    BaseUnitY = metrics.height();
}

QFont DialogFont() {
    // The face is rarely installed outside Windows; the font configuration
    // then picks the closest sans-serif face.
    QFont font(QString::fromLatin1(ui::FormFontFace), ui::FormFontPointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
