#include "fieldbinder.h"

#include "formsupport.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "realtext.h"

#include <cfloat>
#include <cmath>

namespace BinderMessage {
QString notANumber()
{
    return QString::fromUtf8("Ugyldig verdi, må være tallverdi");
}
QString notAnInteger()
{
    return QString::fromUtf8("Ugyldig verdi, må være et heltall");
}
QString notAnIntegerInRange()
{
    return QString::fromUtf8("Ugyldig verdi, må være et heltall innenfor tillatt område");
}
QString plotMinNotBelowMax()
{
    return QString::fromUtf8("PlotMin må være mindre enn PlotMax");
}
} // namespace BinderMessage

double parseDouble(const QString& text, double current, double window, bool* ok, double limit)
{
    QString copy = text;
    copy.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    const double v = copy.toDouble(&good);
    // "inf" and "nan" convert, but are no value for the engine; nor is a
    // number beyond the limit (a single-precision value would be stored as
    // infinity, or refused by the engine without a word).
    if (good && !(std::fabs(v) <= limit))
        good = false;
    // The engine's rule for the change window, so that what a form lets
    // through at the window's edge the engine takes.
    if (good && window > 0 && !ParmChangeAllowed(current, v, window))
        good = false;
    if (ok)
        *ok = good;
    return v;
}

QString realEntryText(double v)
{
    return QString::fromStdString(RealText(v));
}

QString floatEntryText(double v)
{
    return QString::fromStdString(FloatText(SingleOf(v)));
}

int parseInt(const QString& text, int current, int window, bool* ok)
{
    bool good = false;
    const int v = text.toInt(&good, 10);
    // In 64 bits, so that a window near the ends of int cannot overflow.
    if (good && window > 0 &&
        !(qint64(v) >= qint64(current) - window && qint64(v) <= qint64(current) + window))
        good = false;
    if (ok)
        *ok = good;
    return v;
}

namespace {
// The refusal the status bar was last given.
QString& shownRefusal()
{
    static QString text;
    return text;
}
} // namespace

void showRefusal(FormHost& host, const QString& text)
{
    shownRefusal() = text;
    host.showStatusMessage(text);
}

bool sendEntry(FormHost& host, const std::function<void()>& send)
{
    MmbrUpdtWatch watch;
    send();
    if (watch.Refused()) {
        // Engine texts are Latin-1.
        showRefusal(host, QString::fromLatin1(watch.Reason().c_str()));
        return false;
    }
    // An older refusal no longer says what the field holds; whatever else
    // the status bar shows meanwhile stays.
    QString& older = shownRefusal();
    if (!older.isEmpty()) {
        host.clearStatusMessage(older);
        older.clear();
    }
    return true;
}

bool checkUpdateText(const QString& text, int maxLength, QString* message)
{
    QString why;
    if (text.contains(QLatin1Char('"')))
        why = QString::fromUtf8("Ugyldig tekst, kan ikke inneholde \"");
    else if (text.size() > maxLength)
        why = QString::fromUtf8("Ugyldig tekst, høyst %1 tegn").arg(maxLength);
    else
        for (const QChar c : text)
            if (c.unicode() > 0xff) {
                why = QString::fromUtf8("Ugyldig tekst, tegnet %1 kan ikke brukes").arg(c);
                break;
            }
    if (message)
        *message = why;
    return why.isEmpty();
}

QPalette readablePalette(const QLineEdit* edit, bool activeTextColour)
{
    QPalette p = edit->palette();
    const QColor text = activeTextColour ? p.color(QPalette::Active, QPalette::Text) : QColor(Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, text);
    return p;
}

void prepareNumeric(QLineEdit* edit, const QPalette& palette)
{
    edit->setAlignment(Qt::AlignRight);
    edit->setPalette(palette);
    edit->installEventFilter(LineEditFilter::instance());
}

void prepareText(QLineEdit* edit, const QPalette& palette)
{
    edit->setPalette(palette);
    edit->installEventFilter(TextEditFilter::instance());
}

void setUnlessEditing(QLineEdit* edit, const QString& text)
{
    if (!LineEditFilter::isEditing(edit) && edit->text() != text)
        edit->setText(text);
}

FieldBinder::FieldBinder(QWidget* widget, bool enableUser, bool enableOperator, bool enableManager,
                         bool enableRoot)
    : widget(widget), enableUser(enableUser), enableOperator(enableOperator), enableManager(enableManager),
      enableRoot(enableRoot)
{
}

FieldBinder::~FieldBinder() = default;

void FieldBinder::setUserLevel(int level)
{
    if (!widget)
        return;
    bool on = false;
    switch (level) {
    case KorvanGui::User: on = enableUser; break;
    case KorvanGui::Operator: on = enableOperator; break;
    case KorvanGui::Manager: on = enableManager; break;
    case KorvanGui::Root: on = enableRoot; break;
    default: on = false; break;
    }
    widget->setEnabled(on);
}

namespace BinderDetail {
void commit(QLineEdit* edit, Qt::Alignment committed)
{
    edit->setAlignment(committed);
    edit->clearFocus();
}

void reject(FormHost& host, QLineEdit* edit, const QString& message)
{
    showRefusal(host, message);
    edit->selectAll();
}
} // namespace BinderDetail
