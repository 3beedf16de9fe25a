#pragma once

#include <QObject>
#include <QString>

// Assembles codes typed by a keyboard-wedge scanner or read from a serial scanner,
// completing one code at each carriage return or line feed.
class ScanController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentTextChanged)
    Q_PROPERTY(QString completedCode READ completedCode NOTIFY completedCodeChanged)
public:
    explicit ScanController(QObject* parent = nullptr);

    QString currentText() const { return m_currentText; }
    QString completedCode() const { return m_completedCode; }

    // True when this call completed a non-empty code; at most one code per call.
    Q_INVOKABLE bool inputText(const QString& text);
    Q_INVOKABLE void clear();

signals:
    void currentTextChanged();
    void completedCodeChanged();
    void codeCompleted(const QString& code);

private:
    QString m_currentText;
    QString m_completedCode;
};
