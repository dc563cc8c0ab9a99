// Parameter sets: the second base of every model and the primary base of
// the blocks inside models. A set describes its tunable parameters to the
// GUI's generic model views through typed descriptors (ModelParam), answers
// their current values by name, names its sub-blocks, and turns an edited
// value into a member update of the configured object that owns it.
//
//   class Drum : public ParamSet {            // a block inside a model
//       Drum() { params << new RealParam("Vol", "Volume"); }
//       double GetDouble(const QString& n, bool* ok) const override;
//   };
//   drum.SetOwner(model); drum.SetName("D1");
//   drum.LogReal("Vol", 2.5);   // MmbrUpdt("D1->Vol= 2.5", model, 0xe000)
//
// The owner declares one keyword per block parameter, made of the block
// name, "->", the parameter name and "=", so that the update reaches the
// block's value through the owner's declarations.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class node;

// One parameter as the generic editor shows it.
class ModelParam {
public:
    // The kinds of descriptor; the editor builds one widget per kind.
    enum Kinds {
        BoolKind = 1,   // check box
        IntKind = 2,    // spin box within minimum and maximum
        RealKind = 3,   // line edit given minimum and maximum
        ChoiceKind = 5, // combo box
        GroupKind = 9,  // group box titled with the label
        ColumnKind = 11 // starts a new column of editors
    };
    // Edit levels: bit 0 User, 1 Operator, 2 Manager, 3 Root.
    static constexpr int DefaultEditLevels = 12; // Manager and Root

    ModelParam(int kind, const QString& name, const QString& label);
    ModelParam(int kind, const QString& name, const QString& label, const QString& description, int editLevels);
    // Creators may delete their descriptors through this base.
    virtual ~ModelParam();
    // The kind of the descriptor.
    virtual int ParamKind() const;

    int kind;
    QString name;        // editor widget name; used with the getters and in updates
    QString label;       // caption beside the editor (title of a group)
    QString description; // help text of the editor
    int editLevels;      // levels allowed to edit
};

class IntParam : public ModelParam {
public:
    IntParam(const QString& name, const QString& label);
    IntParam(const QString& name, const QString& label, const QString& description, int editLevels);
    int minimum = -2147483647;
    int maximum = 2147483647;
};

class RealParam : public ModelParam {
public:
    RealParam(const QString& name, const QString& label);
    RealParam(const QString& name, const QString& label, const QString& description, int editLevels);
    double minimum = -1.7976931348623157e308;
    double maximum = 1.7976931348623157e308;
};

class ChoiceParam : public ModelParam {
public:
    ChoiceParam(const QString& name, const QString& label, const QMap<QString, int>& choices);
    // A copy of the choice names and their values.
    QMap<QString, int> Choices() const { return choices; }
    void FreeChoices() { choices.clear(); }

private:
    QMap<QString, int> choices;
};

class BoolParam : public ModelParam {
public:
    BoolParam(const QString& name, const QString& label);
    QString onText;  // text of the checked state (empty: none)
    QString offText; // text of the unchecked state
};

// Starts a new column of editors.
class PlainParam : public ModelParam {
public:
    PlainParam(const QString& name, const QString& label);
};

class ParamSet {
public:
    ParamSet();
    // Releases the lists; the descriptors belong to the class that made them.
    virtual ~ParamSet();
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;

    // A copy of the list of descriptors, in editor order.
    virtual QList<ModelParam*> Params() const;
    // Texts of the block for the generic views (empty by default).
    virtual QString Title() const;
    virtual QString InfoText() const;
    virtual QString ReportText() const;
    // Current values by parameter name; ok is set to whether the name is
    // known (ok may be null). The base knows no names.
    virtual double GetDouble(const QString& name, bool* ok) const;
    virtual int GetInt(const QString& name, bool* ok) const;
    virtual bool GetBool(const QString& name, bool* ok) const;
    // The sub-block of that name (one of ChildNames()); null by default.
    virtual ParamSet* FindBlock(const QString& name);

    // The configured object whose keywords receive logged changes.
    void SetOwner(node* obj) { owner = obj; }
    node* Owner() const { return owner; }
    // The block name that prefixes the parameter names in updates.
    void SetName(const QString& name) { blockName = name; }
    const QString& BlockName() const { return blockName; }
    const QStringList& ChildNames() const { return childNames; }

    // An edited value as a member update of the owner (applied, logged,
    // sent to the master and to the remote displays): "<block>-><name>= v"
    // (without a block name "<name>= v"); reals with 6 significant digits or
    // as many more as the value needs to read back as itself, texts
    // unchanged. Nothing happens without an owner.
    void LogReal(const QString& name, double value);
    void LogText(const QString& name, const QString& value);

protected:
    // The answer of a by-name getter for a known name: sets ok (when given)
    // and gives the value.
    template <class T>
    static T Known(T value, bool* ok)
    {
        if (ok)
            *ok = true;
        return value;
    }

    QList<ModelParam*> params;
    QStringList childNames;
    node* owner = nullptr;
    QString blockName;

private:
    void Log(const QString& name, const QByteArray& value);
};
