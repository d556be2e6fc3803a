#pragma once

#include <QDialog>
#include <QString>

class GlassButton;
class QLabel;

// Asks before a sound pack is deleted: a small window in the program's look, like the grant's
// confirmation, wide enough for its title and text. "Cancel" has the focus as it opens, so that
// Return or Space alone never deletes; Escape cancels.
class SoundPackRemovalDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 400;

    explicit SoundPackRemovalDialog(const QString& name, QWidget* parent = nullptr);

    // Asks, and waits for the answer: true when the user chose to remove the pack.
    static bool confirm(const QString& name, QWidget* parent = nullptr);

    QLabel* question() const { return question_; }
    GlassButton* cancelButton() const { return cancel_; }
    GlassButton* removeButton() const { return remove_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* question_;
    GlassButton* cancel_;
    GlassButton* remove_;
};
