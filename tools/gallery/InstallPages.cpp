#include "InstallPages.h"

#include "Permissions/DragToApplicationsPrompt.h"
#include "Permissions/InstallRelocationCard.h"
#include "UI/GlassButton.h"
#include "UI/Palette.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace InstallPages {
namespace {

constexpr double scale = 2.0;
constexpr int margin = 20;

// A window-coloured sheet holding one piece, `width` points wide.
class Sheet : public QWidget {
public:
    explicit Sheet(int width) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(margin, margin, margin, margin);
        setFixedWidth(width);
        setAttribute(Qt::WA_DontShowOnScreen);
    }
    void add(QWidget* widget) { layout()->addWidget(widget); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::current().windowBackground);
    }
};

class Writer {
public:
    Writer(const QDir& out, QString prefix) : out_(out), prefix_(std::move(prefix)) {}

    // Lays the sheet out as it would be shown, lets `prepare` put it in a state, then draws it.
    void save(Sheet& sheet, const QString& name, const std::function<void()>& prepare = {}) {
        sheet.show();
        sheet.layout()->activate();
        sheet.adjustSize();
        QApplication::processEvents();
        if (prepare) {
            // Drawn at once: a state that the event loop would move on from stays in the picture.
            prepare();
            sheet.layout()->activate();
            sheet.adjustSize();
        }
        QImage image((QSizeF(sheet.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        sheet.render(&image);
        const QString path = out_.filePath(prefix_ + name + QStringLiteral(".png"));
        if (!image.save(path)) {
            ok_ = false;
            return;
        }
        written_.push_back(path);
    }

    std::vector<QString> result() const { return ok_ ? written_ : std::vector<QString>{}; }

private:
    QDir out_;
    QString prefix_;
    std::vector<QString> written_;
    bool ok_ = true;
};

const QString downloads = QStringLiteral("Downloads");

} // namespace

std::vector<QString> render(const QDir& out, const QString& prefix) {
    Writer writer(out, prefix);
    using Style = InstallRelocationCard::Style;

    for (const auto& [name, style, manual] :
         {std::tuple{QStringLiteral("relocation-card-standalone"), Style::standalone, true},
          std::tuple{QStringLiteral("relocation-card-automatic-only"), Style::standalone, false},
          std::tuple{QStringLiteral("relocation-card-embedded"), Style::embedded, true}}) {
        Sheet sheet(440);
        sheet.add(new InstallRelocationCard(style, manual, downloads));
        writer.save(sheet, name);
    }
    {
        // A move under way: the spinner in place of the text, both buttons off.
        Sheet sheet(440);
        auto* card = new InstallRelocationCard(Style::standalone, true, downloads);
        sheet.add(card);
        writer.save(sheet, QStringLiteral("relocation-card-moving"), [card] {
            card->setMoveAction([] { return std::optional<QString>(); });
            card->startMove();
        });
    }
    {
        Sheet sheet(440);
        auto* card = new InstallRelocationCard(Style::standalone, true, downloads);
        card->setMoveAction([]() -> std::optional<QString> {
            return QStringLiteral("Could not copy Tastolino to Applications. Permission denied");
        });
        sheet.add(card);
        writer.save(sheet, QStringLiteral("relocation-card-failed"), [card] {
            card->startMove();
            QApplication::processEvents();
        });
    }
    for (const auto& [name, style] :
         {std::pair{QStringLiteral("drag-prompt-full"), DragToApplicationsPrompt::Style::full},
          std::pair{QStringLiteral("drag-prompt-compact"),
                    DragToApplicationsPrompt::Style::compact}}) {
        Sheet sheet(300);
        sheet.add(new DragToApplicationsPrompt(style));
        writer.save(sheet, name);
    }
    return writer.result();
}

} // namespace InstallPages
