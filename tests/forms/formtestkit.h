// Helpers of the form tests: warning capture, slot invocation by designed
// signature, state snapshots, and the tables of form classes and default
// slots that every form-base test runs over.
#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

#include <ostream>

class QObject;
class QWidget;

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Collects every message Qt writes while it lives (warnings, debug and
// info lines) and restores the previous handler afterwards.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // Warning lines, in order.
    QStringList warnings() const { return warnings_; }
    // Every line, whatever its type.
    QStringList all() const { return all_; }
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg);
    static MessageCapture* active_;
    QtMessageHandler previous_;
    MessageCapture* outer_;
    QStringList warnings_;
    QStringList all_;
};

// Invokes the slot named like `signature` (a designed signature such as
// "slotcontextMenu(QListViewItem*,const QPoint&,int)") among the slots the
// object's own class declares, with zero/null arguments. Returns an error
// text, empty on success.
QString InvokeDesignedSlot(QObject* object, const QString& signature);

// Name and parameter count of each slot the object's own class declares,
// in meta-object order ("slotOk/0").
QStringList OwnSlots(const QObject* object);

// Every property of the widget and of every object below it, as text; two
// equal snapshots mean that nothing visible changed.
QStringList Snapshot(const QWidget* form);

// Every non-empty user-visible text of the form and its children, as
// (where, text): caption, texts, titles, tab and header labels, tool tips
// and What's-this help.
std::vector<std::pair<QString, QString>> VisibleTextsOf(const QWidget* form);

// A translator that returns "<context>|<source>" for every text, so tests
// see which context each text was translated in.
class MarkingTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    mutable QStringList seen;  // "<context>|<source>" of every request
};

// A designed form base: how the tests construct it and what it promises.
struct FormClass {
    const char* name;
    // Constructs the base with no parent, the given object name (may be
    // null), not modal, default flags.
    QWidget* (*create)(const char* objectName);
    // The base's .ui file alone: its tree built by setupUi() on a plain
    // widget of the base's Qt class, with the designed size and the
    // designed geometries, before anything fits them to the texts.
    QWidget* (*design)();
    // Position of languageChange() among the slots the class declares.
    int languageChangeIndex;
};
const std::vector<FormClass>& FormClasses();
inline void PrintTo(const FormClass& c, std::ostream* os)
{
    *os << c.name;
}
const FormClass* FindFormClass(const char* name);

// One default slot: the class and the signature its warning prints. Rows
// of one class stand in declaration order.
struct DefaultSlot {
    const char* cls;
    const char* signature;
};
const std::vector<DefaultSlot>& DefaultSlots();
inline void PrintTo(const DefaultSlot& s, std::ostream* os)
{
    *os << s.cls << "::" << s.signature;
}

// The default slots that are public (all others are protected).
const std::vector<DefaultSlot>& PublicSlots();

// A test name made of letters and digits only.
std::string TestName(const std::string& text);

// Makes the application style report a fixed size for one kind of
// contents while it lives (to give forms a known minimum size hint), then
// puts the previous style back.
class ScopedContentsSize {
public:
    ScopedContentsSize(int contentsType, const QSize& size);
    ~ScopedContentsSize();
    ScopedContentsSize(const ScopedContentsSize&) = delete;
    ScopedContentsSize& operator=(const ScopedContentsSize&) = delete;

private:
    QString previous_;
};

// Sets the application font's pixel size while it lives.
class ScopedFontSize {
public:
    explicit ScopedFontSize(int pixelSize);
    ~ScopedFontSize();
    ScopedFontSize(const ScopedFontSize&) = delete;
    ScopedFontSize& operator=(const ScopedFontSize&) = delete;

private:
    QFont previous_;
};

// A style and an application font the forms are shown in.
struct Look {
    const char* name;
    const char* style;   // null: the platform's default style
    const char* family;  // null: the platform's default font
    int pointSize;
};
inline void PrintTo(const Look& look, std::ostream* os)
{
    *os << look.name;
}
// The offscreen platform's own font (what the test runs show), the font the
// X server of the picture sheets gives (Xvfb: "Sans Serif" at 9 points),
// and the program's look (the Windows style at 10 points, set by the main
// window).
const std::vector<Look>& Looks();
const Look& XvfbLook();

// Puts a look in place while it lives, then the previous style and font.
class ScopedLook {
public:
    explicit ScopedLook(const Look& look);
    ~ScopedLook();
    ScopedLook(const ScopedLook&) = delete;
    ScopedLook& operator=(const ScopedLook&) = delete;

private:
    QString style_;
    QFont font_;
};

// Children a design places at fixed geometries, as the form shows them
// after their texts were fitted (they grow and move, never shrink): what
// keeps each from its designed place. Each must be at least its designed
// size; what lay wholly left of (above) another still does, at least the
// designed gap away; children that shared a left (top) edge still do.
// Empty when the design is kept.
QStringList PlacementDrift(const std::vector<std::pair<QWidget*, QRect>>& designed);

// Where a widget shows on a form: its rectangle in the form's coordinates.
QRect PlaceOn(const QWidget* widget, const QWidget* form);

// How the widgets of a shown form stand to one another, as an operator sees
// them; empty when they do, else each pair that does not, by name and place.
// A row: each widget shown wholly right of the one before and level with it
// (their heights overlap). A column: each shown wholly below the one before
// and sharing some width with it.
QStringList NotInARow(const QWidget* form, const QList<const QWidget*>& widgets);
QStringList NotInAColumn(const QWidget* form, const QList<const QWidget*>& widgets);
// The shown children of a shown container that reach its edge (or past it):
// a window's, a frame's contents keep clear of it (a size grip sits in the
// corner).
QStringList AtTheEdge(const QWidget* container);

// The children of a form base named in `names`, each with the geometry the
// base's .ui file gives it (FormClass::design), for PlacementDrift.
std::vector<std::pair<QWidget*, QRect>> DesignedPlaces(QWidget* form, const QStringList& names);

// Shows the window and makes it the active one, so that shortcuts, focus
// and default buttons work as for an operator.
void ShowActive(QWidget* window);

// Clicks a check box or radio button on its indicator: a click toggles it
// there however wide its layout made the button (past its text, a click
// misses).
void ClickIndicator(QWidget* button);

// Presses Alt+key in the window and waits until a button it triggers has
// finished its animated click.
void PressAlt(QWidget* window, int key);

// Emits every signal of the root object and of every object below it whose
// parameters are all int, bool, QString or pointers (with zero, false,
// empty and null values), except destroyed(), which would mislead the
// objects that track lifetimes. Proves which slots are reachable through
// the form's connections at all: a slot that prints nothing here is
// connected to nothing.
void EmitEverySignal(QObject* root);
