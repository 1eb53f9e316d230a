// The activity bar on the form: the band model painted by Qt.
#pragma once

#include <QWidget>

#include "ui/activity_bar_model.h"

class CActivityBar : public QWidget {
    Q_OBJECT

public:
    explicit CActivityBar(QWidget* parent = nullptr);

    ui::CActivityBarModel& Model() { return BarModel; }
    const ui::CActivityBarModel& Model() const { return BarModel; }

    // The control's requests; each repaints what changed.
    int StepIt();
    int SetPos(int position);
    int DeltaPos(int amount);
    void SetBandColors(int count, const ui::Rgb* colors);
    void SetBackgroundColor(ui::Rgb color);
    void ModifyStyle(std::uint32_t remove, std::uint32_t add);
    void SetLabelFormat(const QString& format, std::uint32_t flags);
    // The form's look while a report runs.
    void SetUpForReport();

    // The inner area the band is drawn in (inside the border line).
    QRect ClientRect() const { return rect().adjusted(1, 1, -1, -1); }

    // The colour of a span as the screen shows it.
    static QColor ToColor(ui::Rgb color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Changed(int previous, bool repaintAll);

    ui::CActivityBarModel BarModel;
};
