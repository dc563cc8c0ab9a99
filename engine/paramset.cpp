/*
 * Describes tunable parameters through typed descriptors and turns an edited value into a text
 * update for the configured object that owns the set. The base set knows no parameter itself: its
 * getters report each name as unknown, and derived classes fill the list and override them.
 * LogReal and LogText differ in how they turn the value into text; both end in Log, which does
 * nothing until SetOwner has supplied an object and otherwise hands the finished line to MmbrUpdt.
 */
#include "paramset.h"

#include "mmbrupdt.h"
#include "realtext.h"

#include <QByteArray>

#include <cstring>

// ---- Descriptors

ModelParam::ModelParam(int k, const QString& n, const QString& l)
    : kind(k)
    , name(n)
    , label(l)
    , editLevels(DefaultEditLevels)
{
}

ModelParam::ModelParam(int k, const QString& n, const QString& l, const QString& d, int levels)
    : kind(k)
    , name(n)
    , label(l)
    , description(d)
    , editLevels(levels)
{
}

ModelParam::~ModelParam() = default;

int ModelParam::ParamKind() const
{
    return kind;
}

IntParam::IntParam(const QString& n, const QString& l) : ModelParam(IntKind, n, l) {}

IntParam::IntParam(const QString& n, const QString& l, const QString& d, int levels)
    : ModelParam(IntKind, n, l, d, levels)
{
}

RealParam::RealParam(const QString& n, const QString& l) : ModelParam(RealKind, n, l) {}

RealParam::RealParam(const QString& n, const QString& l, const QString& d, int levels)
    : ModelParam(RealKind, n, l, d, levels)
{
}

ChoiceParam::ChoiceParam(const QString& n, const QString& l, const QMap<QString, int>& c)
    : ModelParam(ChoiceKind, n, l)
    , choices(c)
{
}

BoolParam::BoolParam(const QString& n, const QString& l) : ModelParam(BoolKind, n, l) {}

PlainParam::PlainParam(const QString& n, const QString& l) : ModelParam(ColumnKind, n, l) {}

// ---- ParamSet

ParamSet::ParamSet() = default;

ParamSet::~ParamSet() = default;

// The list is a copy but its pointers are not: they stay valid only while the class that made the
// descriptors keeps them.
QList<ModelParam*> ParamSet::Params() const
{
    return params;
}

QString ParamSet::Title() const
{
    return QString();
}

QString ParamSet::InfoText() const
{
    return QString();
}

QString ParamSet::ReportText() const
{
    return QString();
}

// Clearing ok is what tells an unknown name from a parameter whose value really is 0; a caller
// that passes null cannot tell them apart.
double ParamSet::GetDouble(const QString&, bool* ok) const
{
    if (ok)
        *ok = false;
    return 0.0;
}

int ParamSet::GetInt(const QString&, bool* ok) const
{
    if (ok)
        *ok = false;
    return 0;
}

bool ParamSet::GetBool(const QString&, bool* ok) const
{
    if (ok)
        *ok = false;
    return false;
}

ParamSet* ParamSet::FindBlock(const QString&)
{
    return nullptr;
}

void ParamSet::LogReal(const QString& name, double value)
{
    // As many digits as the owner needs to take the value itself back.
    Log(name, QByteArray::fromStdString(RealText(value)));
}

void ParamSet::LogText(const QString& name, const QString& value)
{
    Log(name, value.toLocal8Bit());
}

// The update line is built in 256 characters, as every member update is;
// a longer one is cut.
void ParamSet::Log(const QString& name, const QByteArray& value)
{
    if (!owner)
        return;
    QByteArray line;
    if (!blockName.isEmpty())
        line += blockName.toLocal8Bit() + "->";
    line += name.toLocal8Bit() + "= " + value;
    char buf[256];
    // At most 255 bytes are copied, so the terminator stays inside the array: a line of 300 bytes
    // keeps its first 255 and ends at buf[255].
    const int n = line.size() < int(sizeof buf) - 1 ? line.size() : int(sizeof buf) - 1;
    std::memcpy(buf, line.constData(), size_t(n));
    buf[n] = 0;
    MmbrUpdt(buf, owner, MmbrFlag::Apply | MmbrFlag::ToMaster | MmbrFlag::ToRemotes);
}
