#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#include <unistd.h>

// Makes a folder unwritable for this process, root included (the immutable attribute).
class UnwritableFolder {
public:
    explicit UnwritableFolder(QString folder) : folder_(std::move(folder)) {
        if (geteuid() == 0) {
            locked_ = QProcess::execute("chattr", {"+i", folder_}) == 0;
        } else {
            locked_ =
                QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    ~UnwritableFolder() { unlock(); }
    bool locked() const { return locked_; }
    void unlock() {
        if (!locked_) {
            return;
        }
        if (geteuid() == 0) {
            QProcess::execute("chattr", {"-i", folder_});
        } else {
            QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        }
        locked_ = false;
    }

private:
    QString folder_;
    bool locked_ = false;
};
