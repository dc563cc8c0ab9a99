// What every designed form base promises, run over the tables of
// formtables.cpp: naming, the resize rule, the default slots, the slot
// order, translation with the class name as context, and deletion.
#include "formtestkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks each form base against the tables by building real widgets and reading them back through
// Qt's meta-object system. FormClassTest runs once per row of FormClasses() and covers properties
// of the whole form, while DefaultSlotTest runs once per row of DefaultSlots() and calls that one
// slot. Each test creates its own form without a parent, so the test owns it and deletes it. The
// two suites meet in the slot tables, which give both the declaration order checked on the form
// and the text a slot must print.
class FormClassTest : public ::testing::TestWithParam<FormClass> {};

TEST_P(FormClassTest, DefaultObjectNameIsTheClassNameAndAGivenNameIsKept)
{
    const FormClass& fc = GetParam();
    std::unique_ptr<QWidget> unnamed(fc.create(nullptr));
    EXPECT_EQ(unnamed->objectName(), QLatin1String(fc.name));
    EXPECT_STREQ(unnamed->metaObject()->className(), fc.name);
    std::unique_ptr<QWidget> empty(fc.create(""));
    EXPECT_EQ(empty->objectName(), QLatin1String(fc.name));
    std::unique_ptr<QWidget> named(fc.create("operatorForm"));
    EXPECT_EQ(named->objectName(), QLatin1String("operatorForm"));
}

TEST_P(FormClassTest, OpensAtTheDesignedSizeOrTheMinimumSizeHintIfLarger)
{
    // The designed size is the one of the base's .ui file; a dialog is also
    // at least as wide as its caption needs.
    const FormClass& fc = GetParam();
    std::unique_ptr<QWidget> form(fc.create(nullptr));
    const std::unique_ptr<QWidget> design(fc.design());
    // expandedTo() takes the larger value per dimension: a 400x300 design with a 420x250 hint
    // gives 420x300. Without a layout the hint is invalid (-1) and the design size stands.
    EXPECT_EQ(form->size(), design->size().expandedTo(form->minimumSizeHint()).expandedTo(form->minimumSize()));
}

TEST_P(FormClassTest, DeclaresItsSlotsInTheDesignedOrderWithTheDesignedAccess)
{
    const FormClass& fc = GetParam();
    std::unique_ptr<QWidget> form(fc.create(nullptr));

    QStringList expected;
    for (const DefaultSlot& s : DefaultSlots())
        if (QLatin1String(s.cls) == QLatin1String(fc.name)) {
            const QString sig = QString::fromLatin1(s.signature);
            // Text between the brackets, so "slotGroupLockChanged(int,int)" gives "int,int", one
            // comma, and the entry "slotGroupLockChanged/2". Counting commas relies on no
            // parameter type containing one.
            const QString params = sig.mid(sig.indexOf('(') + 1).chopped(1);
            const int count = params.isEmpty() ? 0 : params.count(',') + 1;
            expected << QStringLiteral("%1/%2").arg(sig.left(sig.indexOf('('))).arg(count);
        }
    // An index equal to the size still appends; a larger one would be out of range for insert().
    ASSERT_LE(fc.languageChangeIndex, expected.size());
    expected.insert(fc.languageChangeIndex, QStringLiteral("languageChange/0"));
    EXPECT_EQ(OwnSlots(form.get()), expected);

    // Public are only the slots listed as public; everything else is
    // protected. No signals of its own.
    const QMetaObject* mo = form->metaObject();
    // Starting at methodOffset() skips the methods inherited from QWidget and its bases.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        EXPECT_NE(m.methodType(), QMetaMethod::Signal) << m.methodSignature().constData();
        bool listed = false;
        for (const DefaultSlot& s : PublicSlots())
            if (QLatin1String(s.cls) == QLatin1String(fc.name)
                && QByteArray(s.signature).startsWith(m.name() + '('))
                listed = true;
        EXPECT_EQ(m.access(), listed ? QMetaMethod::Public : QMetaMethod::Protected)
            << m.methodSignature().constData();
    }
}

TEST_P(FormClassTest, EveryTextIsTranslatedWithTheClassNameAsContext)
{
    const FormClass& fc = GetParam();
    std::unique_ptr<QWidget> form(fc.create(nullptr));
    const auto designed = VisibleTextsOf(form.get());

    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    QCoreApplication::processEvents();  // delivers the LanguageChange event
    const auto translated = VisibleTextsOf(form.get());
    // Removed before the assertions, so that a failing one cannot leave the test early with the
    // translator still installed.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();

    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(translated.size(), designed.size());
    const QString prefix = QLatin1String(fc.name) + QLatin1Char('|');
    for (std::size_t i = 0; i < translated.size(); ++i) {
        EXPECT_EQ(translated[i].first, designed[i].first);
        EXPECT_EQ(translated[i].second, prefix + designed[i].second) << translated[i].first.toStdString();
    }
    // Without the translator the designed texts are back.
    EXPECT_EQ(VisibleTextsOf(form.get()), designed);
}

TEST_P(FormClassTest, DeletingTheFormFreesEveryWidgetAndLayoutOnce)
{
    const FormClass& fc = GetParam();
    QWidget* form = fc.create(nullptr);
    QList<QObject*> objects = form->findChildren<QObject*>();
    // findChildren() searches recursively but leaves out the form itself. Layouts are found too,
    // being QObjects.
    objects << form;
    ASSERT_GT(objects.size(), 1);
    // Shared by the copies of the lambda held in the connections, which count while the form is
    // being torn down.
    auto destroyed = std::make_shared<QHash<QObject*, int>>();
    for (QObject* o : objects)
        QObject::connect(o, &QObject::destroyed, [destroyed](QObject* obj) { ++(*destroyed)[obj]; });
    delete form;
    EXPECT_EQ(destroyed->size(), objects.size());
    // The pointers now dangle and serve purely as hash keys; an object never destroyed would read
    // 0.
    for (QObject* o : objects)
        EXPECT_EQ(destroyed->value(o), 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormClassTest, ::testing::ValuesIn(FormClasses()),
                         [](const ::testing::TestParamInfo<FormClass>& info) {
                             return std::string(info.param.name);
                         });

class DefaultSlotTest : public ::testing::TestWithParam<DefaultSlot> {};

TEST_P(DefaultSlotTest, PrintsExactlyItsWarningLineAndChangesNothing)
{
    const DefaultSlot& ds = GetParam();
    const FormClass* fc = FindFormClass(ds.cls);
    ASSERT_NE(fc, nullptr) << ds.cls;
    std::unique_ptr<QWidget> form(fc->create(nullptr));
    const QStringList before = Snapshot(form.get());

    // Installed after the form is built and its snapshot taken, so that messages from those steps
    // do not count against the slot.
    MessageCapture capture;
    const QString error = InvokeDesignedSlot(form.get(), QLatin1String(ds.signature));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(capture.all(), QStringList{QStringLiteral("%1::%2: Not implemented yet")
                                             .arg(QLatin1String(ds.cls), QLatin1String(ds.signature))});
    EXPECT_EQ(Snapshot(form.get()), before);
}

INSTANTIATE_TEST_SUITE_P(Forms, DefaultSlotTest, ::testing::ValuesIn(DefaultSlots()),
                         [](const ::testing::TestParamInfo<DefaultSlot>& info) {
                             // Brackets, commas and asterisks of a signature are not allowed in a
                             // test name, hence the conversion.
                             return TestName(std::string(info.param.cls) + "_" + info.param.signature);
                         });

}  // namespace
