/*
 * Passes requests to the band model and paints the spans it returns. The model holds the bar's
 * state; the widget only schedules repaints with update(), so several requests before the next
 * paint event can merge into one. paintEvent asks for the whole bar again and keeps no picture
 * between paints.
 */
#include "ui/qt/activity_bar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include "ui/report_form.h"

namespace {

ui::Rgb FromColor(const QColor& c) { return ui::MakeRgb(c.red(), c.green(), c.blue()); }

}  // namespace

// The QWidget base is built first, so palette() can be used here. These colours are read once; a
// later palette change reaches only the border, which paintEvent looks up afresh.
CActivityBar::CActivityBar(QWidget* parent)
    : QWidget(parent),
      BarModel(FromColor(palette().color(QPalette::Active, QPalette::Highlight)),
               FromColor(palette().color(QPalette::Button))) {
    // Every pixel is painted from one off-screen composition: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

QColor CActivityBar::ToColor(ui::Rgb color) { return QColor(ui::RedOf(color), ui::GreenOf(color), ui::BlueOf(color)); }

// The position alone is not enough: with the head past an upper end of 100 it can stay at 100, and
// only repaintAll then asks for the repaint.
void CActivityBar::Changed(int previous, bool repaintAll) {
    if (repaintAll || previous != BarModel.GetPos()) update();
}

int CActivityBar::StepIt() {
    bool repaintAll = false;
    const int previous = BarModel.StepIt(&repaintAll);
    Changed(previous, repaintAll);
    return previous;
}

int CActivityBar::SetPos(int position) {
    bool repaintAll = false;
    const int previous = BarModel.SetPos(position, &repaintAll);
    Changed(previous, repaintAll);
    return previous;
}

int CActivityBar::DeltaPos(int amount) {
    bool repaintAll = false;
    const int previous = BarModel.DeltaPos(amount, &repaintAll);
    Changed(previous, repaintAll);
    return previous;
}

void CActivityBar::SetBandColors(int count, const ui::Rgb* colors) {
    BarModel.SetBandColors(count, colors);
    update();
}

void CActivityBar::SetBackgroundColor(ui::Rgb color) {
    BarModel.BackgroundColor = color;
    update();
}

void CActivityBar::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    BarModel.ModifyStyle(remove, add);
    update();
}

void CActivityBar::SetLabelFormat(const QString& format, std::uint32_t flags) {
    BarModel.SetLabelFormat(format.toStdString(), flags);
    update();
}

void CActivityBar::SetUpForReport() {
    ui::SetUpReportBar(BarModel);
    update();
}

void CActivityBar::paintEvent(QPaintEvent* event) {
    const QRect box = event->region().boundingRect();
    if (box.isEmpty()) return;

    // Compose the update region's bounding box off screen, then copy it in one go.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: a box of 100 by 20 at ratio 1.5 needs 150 by 30. Setting the ratio
    // lets p draw in widget units.
    QPixmap buffer(box.size() * ratio);
    buffer.setDevicePixelRatio(ratio);
    {
        // The inner scope ends this painter before the buffer is copied.
        QPainter p(&buffer);
        p.translate(-box.topLeft());

        // The border line.
        p.fillRect(rect(), palette().color(QPalette::WindowText));

        const QRect client = ClientRect();
        ui::DisplayTraits display;
        display.PaletteBased = false;
        display.BitsPerPixel = depth();
        // Keep the order: the background comes first and would cover the gradient steps.
        for (const ui::ColorSpan& s : BarModel.Paint(client.width(), display)) {
            p.fillRect(QRect(client.left() + s.Left, client.top(), s.Right - s.Left, client.height()),
                       ToColor(s.Color));
        }
    }
    QPainter screen(this);
    screen.drawPixmap(box.topLeft(), buffer);
}
