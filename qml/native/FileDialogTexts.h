#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The words of Qt's own file dialog in Chinese, as the station's other screens are: each row's date
// and size, and the filter's label. Qt writes dates and sizes by the program's default locale, which
// stays as it is: the station's own sorting and number reading follow it. Does nothing while a
// desktop dialog is used.
class FileDialogTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A QtQuick.Dialogs FileDialog.
    Q_PROPERTY(QObject* dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
    // Qt's folder list while its dialog is open, else null.
    Q_PROPERTY(QQuickItem* folderList READ folderList NOTIFY folderListChanged)

public:
    explicit FileDialogTexts(QObject* parent = nullptr);

    QObject* dialog() const { return m_dialog; }
    void setDialog(QObject* dialog);
    QQuickItem* folderList() const { return m_folderList; }

    // A row's date and size as they read in the dialog.
    Q_INVOKABLE static QString dateText(const QDateTime& modified);
    Q_INVOKABLE static QString sizeText(qint64 bytes);
    // The label beside the file type box.
    Q_INVOKABLE static QString filterLabel();

signals:
    void dialogChanged();
    void folderListChanged();

private slots:
    void dialogVisibleChanged();
    void relabelLater();

private:
    void attach();
    void detach();
    void relabel();

    QPointer<QObject> m_dialog;
    QPointer<QQuickItem> m_folderList;
    QPointer<QQuickItem> m_filterLabel;
    QMetaObject::Connection m_rowsConnection;
    bool m_relabelQueued = false;
};
