// The example column's display groups as the operator opens them: every
// item shows a form, none names an object the example does not have.
#include "guifixture.h"
#include "guigroup.h"

#include <QDir>
#include <QFile>
#include <QFrame>

#include <memory>

namespace {

class ExampleGroups : public LoadedWindow {};

} // namespace

TEST_F(ExampleGroups, EveryItemOfTheColumnExampleShowsAForm)
{
    // The model files beside the configuration, for the model items.
    const QDir examples(QString::fromStdString(TestDataPath("../../examples")));
    QDir(QString::fromStdString(dir.Path(""))).mkpath(QStringLiteral("models"));
    for (const QString& file : QDir(examples.filePath(QStringLiteral("models"))).entryList(QDir::Files))
        QFile::copy(examples.filePath(QStringLiteral("models/") + file),
                    QString::fromStdString(dir.Path("models/" + file.toStdString())));
    MainForm form;
    LoadFile(form, "mpc_column.cfg", ReadTextFile(TestDataPath("../../examples/mpc_column.cfg")));
    ASSERT_EQ(form.groupList().size(), 3u);
    for (const auto& group : form.groupList()) {
        for (const auto& item : group->itemList()) {
            auto frame = std::make_unique<QFrame>();
            EXPECT_NE(item->createWidget(frame.get()), nullptr)
                << group->name().toStdString() << ": " << item->name().toStdString();
        }
    }
}
