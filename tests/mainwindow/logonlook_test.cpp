// The new windows as a person sees them: every text of the password and
// state dialogs and of the rebuilt menus shows whole in the program's look,
// and, under Xvfb, pictures of them for docs/screenshots.
#include "formfit.h"
#include "gridgroupdialog.h"
#include "passworddialog.h"
#include "pictures.h"
#include "statedialog.h"
#include "windowfixture.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <memory>

namespace {

class Look : public LoadedWindow {
protected:
    void LoadTank(MainForm& form)
    {
        LoadedWindow::LoadTank(form, "System: tanklevel ChngLogOn= OFF RootPwd= \"r\" MngrPwd= \"m\"\n");
    }
    // Opens the menu at the path of titles, each under the one before.
    static std::vector<QMenu*> Open(MainForm& form, const QStringList& path)
    {
        std::vector<QMenu*> open;
        QMenu* menu = BarMenu(form, path.front());
        QAction* bar = menu ? menu->menuAction() : nullptr;
        if (!menu)
            return open;
        menu->popup(form.menuBar()->mapToGlobal(form.menuBar()->actionGeometry(bar).bottomLeft()));
        open.push_back(menu);
        for (int i = 1; i < path.size(); ++i) {
            QAction* item = Item(menu, path[i]);
            if (!item || !item->menu())
                break;
            menu->setActiveAction(item);
            item->menu()->popup(menu->mapToGlobal(menu->actionGeometry(item).topRight()));
            menu = item->menu();
            open.push_back(menu);
        }
        QCoreApplication::processEvents();
        return open;
    }
    static void Close(const std::vector<QMenu*>& open)
    {
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            (*it)->hide();
    }
};

} // namespace

TEST_F(Look, EveryTextOfTheDialogsAndMenusShowsWhole)
{
    MainForm form; // the program's style and font
    LoadTank(form);
    for (int level : {1, 2, 3, 4, 0}) {
        PasswordDialog dialog(level, QStringLiteral("x"), &form);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&dialog), QStringList()) << level;
    }
    for (int level : {2, 4}) {
        StateDialog dialog(2, level, &form);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&dialog), QStringList()) << level;
    }
    form.showNormal();
    form.resize(900, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form), QStringList());
    for (const QStringList& path : {QStringList{"&Logon"}, QStringList{"&Tools"}, QStringList{"&DisplayGroup"},
                                    QStringList{"&System", "Messages"}, QStringList{"ctrl", "Cvrs"},
                                    QStringList{"plant", "LC"}}) {
        const std::vector<QMenu*> open = Open(form, path);
        ASSERT_EQ(open.size(), size_t(path.size())) << path.join(QLatin1Char('>')).toStdString();
        for (QMenu* menu : open)
            EXPECT_EQ(FormKit::unfitTextsOnEveryPage(menu), QStringList()) << menu->title().toStdString();
        Close(open);
    }
}

// A window manager's title bar holds an icon and three buttons beside the
// caption: the log-on, grid and state dialogs open wide enough for their
// captions there, and the check finds a dialog that is not (the sizes the
// log-on and grid dialogs had, which showed "Logon ...erator" and
// "Grid ... group" under Openbox).
TEST_F(Look, DialogCaptionsFitUnderAWindowManagersTitleBar)
{
    MainForm form;
    LoadTank(form);
    auto state = std::make_unique<StateDialog>(2, 4, &form);
    state->setWindowTitle(QStringLiteral("ctrl")); // as the application strip opens it
    FormKit::fitToTexts(state.get());
    const struct {
        const char* what;
        std::unique_ptr<QDialog> dialog;
        int tooNarrow;
    } dialogs[] = {
        {"log-on", std::make_unique<PasswordDialog>(KorvanGui::Operator, QStringLiteral("x"), &form), 201},
        {"grid", std::make_unique<GridGroupDialog>(2, 2, &form), 188},
        {"state", std::move(state), 120},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        QDialog& dialog = *d.dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QFont bold = dialog.font();
        bold.setBold(true);
        const int caption = QFontMetrics(bold).horizontalAdvance(dialog.windowTitle());
        EXPECT_GE(dialog.width(), caption + FormKit::windowDecoration(&dialog).captionOverhead);
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&dialog), QStringList());
        dialog.setMinimumWidth(0);
        dialog.resize(d.tooNarrow, dialog.height());
        QCoreApplication::processEvents();
        const QStringList cut = FormKit::unfitTexts(&dialog);
        ASSERT_FALSE(cut.isEmpty());
        EXPECT_TRUE(cut[0].contains(QStringLiteral("caption needs"))) << cut[0].toStdString();
    }
}

// The pictures of the window with the "ctrl" application's "Cvrs" submenu
// open (menus.png), with "&Logon" open (logon.png), the password dialog
// (password.png) and the state dialog at Root and at Operator
// (state-root.png, state-operator.png).
TEST_F(Look, RendersTheMenusAndDialogs)
{
    MainForm form;
    form.setWindowTitle(QStringLiteral("QT Korvan"));
    LoadTank(form);
    form.showNormal();
    form.resize(760, 420);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.statusBar()->showMessage(QStringLiteral("Finished loading data"));
    const auto shot = [&](const QStringList& path, const QString& file) {
        const std::vector<QMenu*> open = Open(form, path);
        QImage image = form.grab().toImage();
        QPainter painter(&image);
        for (QMenu* menu : open)
            painter.drawPixmap(menu->geometry().topLeft() - form.mapToGlobal(QPoint(0, 0)), menu->grab());
        painter.end();
        Close(open);
        return Pictures::save(image, file);
    };
    EXPECT_TRUE(shot({"ctrl", "Cvrs"}, QStringLiteral("menus.png")));
    EXPECT_TRUE(shot({"&Logon"}, QStringLiteral("logon.png")));

    PasswordDialog password(KorvanGui::Manager, QStringLiteral("m"), &form);
    password.passwordLE->setText(QStringLiteral("typed"));
    password.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&password));
    EXPECT_TRUE(Pictures::save(password.grab(), QStringLiteral("password.png")));
    for (int level : {KorvanGui::Root, KorvanGui::Operator}) {
        StateDialog state(1, level, &form);
        state.setWindowTitle(QStringLiteral("ctrl"));
        state.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&state));
        EXPECT_TRUE(Pictures::save(state.grab(), level == KorvanGui::Root ? QStringLiteral("state-root.png")
                                                                          : QStringLiteral("state-operator.png")));
    }
}
