// The log-on dialog: asks the password of one user level and accepts only
// the exact text (letter case counts). A wrong password warns, keeps the
// dialog open with the typed text and is counted and logged with the level
// and the count, never with any text; after repeated failures the dialog
// takes no input for a short pause. The password is compared in a time that
// does not depend on where the texts differ.
#pragma once

#include "passworddialogbase.h"

#include <QString>

#include <functional>

class PasswordDialog : public passwordDialogBase {
    Q_OBJECT
public:
    // The caption is "Logon as " and the level's name (1 to 4), else
    // "Unknown userlevel...".
    PasswordDialog(int level, const QString& password, QWidget* parent = nullptr, const char* name = nullptr,
                   bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    // The same with a check of the typed text instead of the text itself
    // (the dialog then holds no password).
    using Check = std::function<bool(const QString& typed)>;
    PasswordDialog(int level, Check check, QWidget* parent = nullptr, const char* name = nullptr,
                   bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());
    ~PasswordDialog() override;

    // Where the failures are counted: the caller's counter (kept across
    // dialogs of the same level), else the dialog's own. Not owned.
    void setFailureCounter(int* counter) { failures = counter ? counter : &ownFailures; }
    int failedAttempts() const { return *failures; }

    // Failures from which on each further one pauses the input, and the
    // pause in ms (tests set 0).
    static constexpr int FailuresBeforePause = 3;
    static void setRetryPause(int ms);
    static int retryPause();

    // The exact, case-sensitive comparison of two texts, in a time that
    // depends only on their lengths.
    static bool samePassword(const QString& typed, const QString& expected);

protected slots:
    void slotOk() override;

protected:
    // The modal "Wrong password" box.
    virtual void warnWrongPassword();

private:
    void pauseInput();

    QString expected;
    Check check;
    int level;
    int ownFailures = 0;
    int* failures = &ownFailures;
};
