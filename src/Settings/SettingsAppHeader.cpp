#include "Settings/SettingsAppHeader.h"

#include "Settings/SettingsText.h"
#include "UI/TextStyles.h"
#include "platform/paths/ResourceDirectory.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

// The application's icon, drawn from its SVG at the screen's pixel ratio.
class AppIcon : public QWidget {
public:
    AppIcon() { setFixedSize(SettingsAppHeader::iconSize, SettingsAppHeader::iconSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QString path =
            QString::fromStdString((ResourceDirectory::path() / "tastolino.svg").string());
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            renderer.render(&painter, QRectF(rect()));
        } else {
            QApplication::windowIcon().paint(&painter, rect());
        }
    }
};

QWidget* headerRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new AppIcon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QFont title = TextStyles::font(TextStyle::title2);
    title.setWeight(QFont::DemiBold);
    texts->addWidget(new SettingsText(QObject::tr("Tastolino"), title));
    texts->addWidget(new SettingsText(SettingsAppHeader::versionText(), TextStyle::footnote,
                                      TextColor::secondary));
    layout->addLayout(texts);
    layout->addStretch(1);
    return row;
}

} // namespace

SettingsAppHeader::SettingsAppHeader(QWidget* parent)
    : GlassCard([] { return QList<QWidget*>{headerRow()}; }, parent) {}

QString SettingsAppHeader::versionText() {
    return versionText(QString::fromUtf8(TASTOLINO_VERSION));
}

QString SettingsAppHeader::versionText(const QString& shortVersion) {
    return QStringLiteral("Version ") +
           (shortVersion.isEmpty() ? QStringLiteral("1.0.0") : shortVersion);
}
