/*
 * Changes environment variables through set() and undoes the changes in the destructor, using the
 * values saved in between.
 */
#pragma once

#include <QByteArray>
#include <QHash>

// Sets or clears environment variables for one scope and restores them afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            // Null marks a variable that did not exist before, so it is removed rather than set to
            // an empty value.
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }

    // A null value clears the variable.
    void set(const QByteArray& name, const QByteArray& value)
    {
        // Only the first set() of a name saves: with 1 outside, setting 2 and then 3 still
        // restores 1.
        if (!m_saved.contains(name))
            m_saved.insert(
                name, qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData()) : QByteArray());
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }

private:
    QHash<QByteArray, QByteArray> m_saved;
};
