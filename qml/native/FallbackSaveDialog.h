#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Qt's own save dialog, which QtQuick.Dialogs shows where the desktop offers no file dialog of its
// own, made to behave as a cashier expects: its texts and spoken names in Chinese, Return answers the focused button
// and saves from the name field, and moving through the folders keeps the file name rather than
// replacing it with a folder's. While a desktop dialog is used there is nothing to mend and it does
// nothing.
class FallbackSaveDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The QtQuick.Dialogs FileDialog in save mode.
    Q_PROPERTY(QObject* dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
    // The name the dialog keeps across folders: the one proposed, then the one the user types.
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString acceptText MEMBER m_acceptText NOTIFY textsChanged)
    Q_PROPERTY(QString fileNameLabel MEMBER m_fileNameLabel NOTIFY textsChanged)
    Q_PROPERTY(QString filterLabel MEMBER m_filterLabel NOTIFY textsChanged)
    // The spoken name of the folder-up button, which shows only an arrow.
    Q_PROPERTY(QString upButtonLabel MEMBER m_upButtonLabel NOTIFY textsChanged)
    // Qt's dialog while it is open; all null while a desktop dialog is used or nothing is open.
    Q_PROPERTY(QQuickItem* fileNameField READ fileNameField NOTIFY attachedChanged)
    Q_PROPERTY(QQuickItem* folderList READ folderList NOTIFY attachedChanged)
    Q_PROPERTY(QQuickItem* acceptButton READ acceptButton NOTIFY attachedChanged)
    Q_PROPERTY(QQuickItem* rejectButton READ rejectButton NOTIFY attachedChanged)
    Q_PROPERTY(QQuickItem* upButton READ upButton NOTIFY attachedChanged)

public:
    explicit FallbackSaveDialog(QObject* parent = nullptr);

    QObject* dialog() const { return m_dialog; }
    void setDialog(QObject* dialog);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    QQuickItem* fileNameField() const { return m_fileNameField; }
    QQuickItem* folderList() const { return m_folderList; }
    QQuickItem* acceptButton() const { return m_acceptButton; }
    QQuickItem* rejectButton() const { return m_rejectButton; }
    QQuickItem* upButton() const { return m_upButton; }

signals:
    void dialogChanged();
    void fileNameChanged();
    void textsChanged();
    void attachedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void dialogVisibleChanged();
    void nameEdited();
    void keepNameLater();

private:
    bool attach();
    void detach();
    void applyTexts();
    void keepName();
    void saveFromNameField();

    QPointer<QObject> m_dialog;
    QPointer<QQuickWindow> m_window;
    QPointer<QObject> m_popup;
    QPointer<QQuickItem> m_popupItem;
    QPointer<QQuickItem> m_fileNameField;
    QPointer<QQuickItem> m_fileNameLabelItem;
    QPointer<QQuickItem> m_filterLabelItem;
    QPointer<QQuickItem> m_folderList;
    QPointer<QQuickItem> m_acceptButton;
    QPointer<QQuickItem> m_rejectButton;
    QPointer<QQuickItem> m_upButton;
    QString m_fileName;
    QString m_acceptText;
    QString m_fileNameLabel;
    QString m_filterLabel;
    QString m_upButtonLabel;
    QList<QMetaObject::Connection> m_itemConnections;
};
