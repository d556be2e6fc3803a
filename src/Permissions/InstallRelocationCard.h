#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class DragToApplicationsPrompt;
class GlassButton;
class QLabel;

// The offer to move Tastolino into ~/Applications: where it runs from, the drag picture,
// optionally the manual route (a button that opens the file manager), and a button that moves
// it automatically, with a spinner while the move runs and the error text when it fails.
//
// `standalone` is a glass card of its own with a header and the manual steps; `embedded` is
// drawn inside a surrounding card, compact, without them.
class InstallRelocationCard : public QWidget {
    Q_OBJECT

public:
    enum class Style { embedded, standalone };

    // The move: the text of what went wrong, or nothing. When it succeeds the program quits. It
    // runs on a worker thread, so that the window stays live while it copies, and must not
    // touch the window.
    using MoveAction = std::function<std::optional<QString>()>;

    explicit InstallRelocationCard(Style style, QWidget* parent = nullptr);
    // `locationLabel`: where the program runs from, as shown (InstallLocation::displayLabel()
    // when not given).
    InstallRelocationCard(Style style, bool showsManualOption,
                          std::optional<QString> locationLabel = std::nullopt,
                          QWidget* parent = nullptr);

    // By default the move is InstallLocation's: the copy on a worker thread, then the hand-over
    // and launch on the main thread; the manual route is InstallLocation::revealForManualInstall().
    void setMoveAction(MoveAction action) { moveAction_ = std::move(action); }
    void setRevealAction(std::function<void()> action) { revealAction_ = std::move(action); }

    Style style() const { return style_; }
    // How far the card of its own draws beyond its place (its shadow); none when embedded. A
    // layout places it with UI/OutsetWidgetItem.
    QMargins outsets() const;
    bool showsManualOption() const { return showsManualOption_; }
    bool isMoving() const { return isMoving_; }
    const std::optional<QString>& moveError() const { return moveError_; }

    // Starts the move as the move button does; the card shows the spinner until it ends.
    void startMove();

    // The parts, for those who look at the card.
    GlassButton* moveButton() const { return moveButton_; }
    GlassButton* manualButton() const { return manualButton_; }
    QLabel* explanationLabel() const { return explanation_; }
    QLabel* errorLabel() const { return errorLabel_; }
    DragToApplicationsPrompt* prompt() const { return prompt_; }
    // The numbered steps' texts (standalone only).
    QStringList stepTexts() const;
    bool hasHeader() const { return header_ != nullptr; }
    // The glass card around the content (standalone only).
    QWidget* glassCard() const { return glassCard_; }

signals:
    void movingChanged(bool moving);

private:
    QList<QWidget*> cardContent(const QString& locationLabel);
    QWidget* installStep(int number, const QString& text);
    void finishMove(const std::optional<QString>& failure);
    void refresh();
    void applyColours();

    Style style_;
    bool showsManualOption_;
    bool isMoving_ = false;
    std::optional<QString> moveError_;
    MoveAction moveAction_;
    std::function<void()> revealAction_;

    QWidget* header_ = nullptr;
    QWidget* glassCard_ = nullptr;
    DragToApplicationsPrompt* prompt_ = nullptr;
    QLabel* explanation_ = nullptr;
    QList<QLabel*> steps_;
    QList<QLabel*> stepNumbers_;
    QLabel* errorLabel_ = nullptr;
    GlassButton* manualButton_ = nullptr;
    GlassButton* moveButton_ = nullptr;
};
