#pragma once

#include <QString>

#include <memory>

// Marks a running instance of the program within the user's login session. The mark
// lasts as long as this object (or the process) lives, however the process ends.
class SingleInstance
{
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another instance holds the name, or when the mark cannot be made.
    bool Acquire();
    void Release();

private:
    struct Mark;
    QString m_name;
    std::unique_ptr<Mark> m_mark;
};
