#include "platform/paths/ResourceDirectory.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(ResourceDirectory, FoundBesideTheExecutable) {
    // Test programs live in <build>/tests, one level below the root like <build>/bin.
    const std::filesystem::path executableDirectory =
        QCoreApplication::applicationDirPath().toStdString();
    EXPECT_EQ(ResourceDirectory::path(),
              (executableDirectory.parent_path() / "share" / "tastolino").lexically_normal());
}

} // namespace
