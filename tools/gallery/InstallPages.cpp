#include "InstallPages.h"
#include "GallerySheet.h"
#include "PictureInputAccess.h"

#include "Core/AppSettings.h"
#include "Permissions/DragToApplicationsPrompt.h"
#include "Permissions/InstallRelocationCard.h"
#include "Permissions/PermissionManager.h"
#include "Settings/GeneralTab.h"
#include "Settings/SettingsView.h"
#include "UI/GlassButton.h"
#include "UI/Palette.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace InstallPages {
namespace {

// The move runs on a worker thread: its answer comes through the event loop.
void waitForMoveToEnd(const InstallRelocationCard& card) {
    QElapsedTimer clock;
    clock.start();
    while (card.isMoving() && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

using GallerySheet::margin;
using GallerySheet::scale;
using GallerySheet::Sheet;
using GallerySheet::Writer;

const QString downloads = QStringLiteral("Downloads");

// The General page as the window shows it, drawn whole (not cut at the window's height).
bool drawGeneralTab(const QDir& out, const QString& path, bool access,
                    const GeneralTab::InstallFacts& install,
                    const std::optional<QString>& moveFailure) {
    QTemporaryDir folder;
    SettingsStore store(folder.filePath(QStringLiteral("settings.json")));
    AppSettings settings(store);
    PictureInputAccess inputAccess(access);
    ApplicationActivationMonitor activations(false);
    PermissionManager permissions(inputAccess, activations);
    SettingsView view(settings, permissions);
    GeneralTab tab(view, install);
    // Outside the view, the page takes the view's colours for its standard controls.
    tab.setPalette(view.palette());
    tab.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tab.setAttribute(Qt::WA_DontShowOnScreen);
    const int width = SettingsView::contentSize.width();
    tab.resize(width, 400);
    tab.show();
    GallerySheet::settle();
    if (moveFailure) {
        InstallRelocationCard* card = tab.topRelocationCard();
        card->setMoveAction([moveFailure] { return moveFailure; });
        card->startMove();
        waitForMoveToEnd(*card);
    }
    tab.column()->layout()->activate();
    QLayout* column = tab.column()->layout();
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                                   : column->sizeHint().height();
    tab.resize(width, height + 2);
    GallerySheet::settle();
    QImage image((QSizeF(tab.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Palette::current().windowBackground);
    tab.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.save(out.filePath(path));
}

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
        // A move under way: the spinner in place of the text, both buttons off. The stand-in
        // copy lasts until the picture is taken.
        Sheet sheet(440);
        auto* card = new InstallRelocationCard(Style::standalone, true, downloads);
        sheet.add(card);
        auto copying = std::make_shared<std::atomic<bool>>(true);
        writer.save(sheet, QStringLiteral("relocation-card-moving"), [card, copying] {
            card->setMoveAction([copying] {
                while (*copying) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return std::optional<QString>();
            });
            card->startMove();
        });
        *copying = false;
        waitForMoveToEnd(*card);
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
            waitForMoveToEnd(*card);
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

    const GeneralTab::InstallFacts installed{true, false, QStringLiteral("Applications")};
    const GeneralTab::InstallFacts outside{false, false, downloads};
    const struct {
        QString name;
        bool access;
        GeneralTab::InstallFacts install;
        std::optional<QString> moveFailure;
    } pages[] = {
        {QStringLiteral("general-tab-installed-access"), true, installed, std::nullopt},
        {QStringLiteral("general-tab-installed-no-access"), false, installed, std::nullopt},
        {QStringLiteral("general-tab-outside-applications"), false, outside, std::nullopt},
        {QStringLiteral("general-tab-failed-move"), true, outside,
         QStringLiteral("Could not copy Tastolino to Applications. Permission denied")},
    };
    std::vector<QString> files = writer.ok() ? writer.written() : std::vector<QString>{};
    for (const auto& page : pages) {
        const QString file = prefix + page.name + QStringLiteral(".png");
        if (files.empty() ||
            !drawGeneralTab(out, file, page.access, page.install, page.moveFailure)) {
            return {};
        }
        files.push_back(out.filePath(file));
    }
    return files;
}

} // namespace InstallPages
