#include <QCheckBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

#include "Internal.h"

namespace ui {

namespace {

// Fusion, with check boxes whose box shrinks to fit a control narrower or lower than it:
// a template may size a check box to its bare box in dialog units, which comes out a few
// pixels smaller than Fusion's box.
class FittingStyle : public QProxyStyle {
public:
    explicit FittingStyle(QStyle* base) : QProxyStyle(base) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        if ((metric != PM_IndicatorWidth && metric != PM_IndicatorHeight) || !option ||
            !qobject_cast<const QCheckBox*>(widget))
            return base;
        const QRect control = option->rect;
        if (control.width() <= 0 || control.height() <= 0) return base;
        // Square, so that the check mark keeps its shape.
        return std::max(1, std::min({base, control.width(), control.height()}));
    }
};

}  // namespace

QStyle* CreateToolkitStyle() {
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    return fusion ? new FittingStyle(fusion) : nullptr;
}

}  // namespace ui
