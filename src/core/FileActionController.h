#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class HiddenProcessLauncher;

// File and link actions for the UI: show a file in the file manager, copy text, and open web
// addresses in the default browser (http and https only).
class FileActionController : public QObject {
    Q_OBJECT
public:
    explicit FileActionController(QObject* parent = nullptr);
    ~FileActionController() override;

    Q_INVOKABLE bool revealFile(const QString& path);
    Q_INVOKABLE bool copyText(const QString& text);
    Q_INVOKABLE bool openUrl(const QString& url);
    // The title belongs to an in-app browser, which the desktop does not have.
    Q_INVOKABLE bool openUrlInApp(const QString& url, const QString& title);
    Q_INVOKABLE bool openCustomerService();

    // The customer-service chatbot page with its fixed query.
    static QUrl customerServiceUrl();
    // The http or https address that text stands for, or an empty URL.
    static QUrl acceptedWebUrl(const QString& text);

private:
    std::unique_ptr<HiddenProcessLauncher> m_launcher;
};
