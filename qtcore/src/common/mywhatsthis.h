// What's-this help of the main window and the forms' tool bars: links in a
// What's-this text open the page in the help viewer, and a tool button
// starts the What's-this mode, in which the next mouse press shows the text
// of the widget under the cursor (FormHost::whatsThisAtCursor).
#pragma once

#include <QObject>
#include <QString>
#include <QToolButton>

class FormHost;

class MyWhatsThis : public QObject {
    Q_OBJECT
public:
    // Watches the widget for clicked links of its What's-this texts; the
    // pages are relative to the documentation folder.
    MyWhatsThis(QWidget* widget, const QString& docDir);
    // An empty link closes the What's-this window (true); any other emits
    // linkClicked with the folder prefixed and keeps it open (false).
    bool clicked(const QString& href);
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void linkClicked(const QString& page);

private:
    QString folder;
};

class MyWhatsThisButton : public QToolButton {
    Q_OBJECT
public:
    // host: the window whose What's-this text shows (whatsThisAtCursor).
    MyWhatsThisButton(FormHost& host, QWidget* parent, const char* name = nullptr);
    ~MyWhatsThisButton() override;
    bool isInMode() const { return inMode; }
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Starts the What's-this mode.
    void mouseReleased();

private:
    void endMode();
    FormHost& host;
    bool inMode = false;
};
