/*
 * Collects text chunks in a buffer and cuts one code from it at a line terminator. Text after the
 * terminator stays buffered for the following call. Both members are updated before a signal goes
 * out, so handlers read the new state.
 */
#include "ScanController.h"

namespace {

bool isTerminator(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

qsizetype firstTerminator(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isTerminator(text.at(i)))
            return i;
    }
    return -1;
}

// Skipping the whole run makes "\r\n" a single terminator rather than a code followed by an empty
// one.
qsizetype afterTerminatorRun(const QString& text, qsizetype from)
{
    while (from < text.size() && isTerminator(text.at(from)))
        ++from;
    return from;
}

} // namespace

ScanController::ScanController(QObject* parent)
    : QObject(parent)
{
}

// Given "12\r\n34\r", the call completes "12" and holds "34\r"; a next call with "5" completes
// "34" and keeps "5".
bool ScanController::inputText(const QString& text)
{
    const QString previousText = m_currentText;
    const QString previousCode = m_completedCode;

    bool completed = false;
    const qsizetype held = firstTerminator(m_currentText);
    if (held >= 0) {
        // A code held back by an earlier chunk completes first, so it is never
        // glued to the next scan; the new text waits behind what is left of it.
        const QString code = m_currentText.left(held).trimmed();
        m_currentText = m_currentText.mid(afterTerminatorRun(m_currentText, held)) + text;
        m_completedCode = code;
        completed = !code.isEmpty();
    } else {
        const qsizetype terminator = firstTerminator(text);
        if (terminator < 0) {
            m_currentText += text;
        } else {
            m_currentText += text.left(terminator);
            const QString code = m_currentText.trimmed();
            // Whatever follows stays for the next call, further terminators included.
            m_currentText = text.mid(afterTerminatorRun(text, terminator));
            m_completedCode = code;
            // A blank line empties the completed code but does not count as a completion.
            completed = !code.isEmpty();
        }
    }

    if (m_currentText != previousText)
        emit currentTextChanged();
    if (m_completedCode != previousCode)
        emit completedCodeChanged();
    // Scanning the same code twice changes no property, yet this signal reports both scans.
    if (completed)
        emit codeCompleted(m_completedCode);
    return completed;
}

void ScanController::clear()
{
    // Noted before clearing, so that only values that really change are signalled.
    const bool hadText = !m_currentText.isEmpty();
    const bool hadCode = !m_completedCode.isEmpty();
    m_currentText.clear();
    m_completedCode.clear();
    if (hadText)
        emit currentTextChanged();
    if (hadCode)
        emit completedCodeChanged();
}
