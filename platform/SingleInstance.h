#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Marks a running instance of the program within the user's login session, and lets a
// later start hand its arguments to it. The mark lasts as long as this object (or the
// process) lives, however the process ends; the holder of the mark alone listens for
// later starts, on a socket beside the mark that only the user can reach.
class SingleInstance
{
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The folder the mark is kept in (the user's runtime folder, or a private folder of
    // the user's in the temp folder that nobody else can have made); empty when there is
    // none to trust.
    static QString Folder();

    // False when another instance holds the name, or when the mark cannot be made.
    bool Acquire();
    void Release();
    // Why the last Acquire could not make the mark (a folder and the system's reason);
    // empty when it was made, or when another instance holds it.
    QString Problem() const { return m_problem; }

    // The holder's side. Each later start's arguments (bytes, as the start received
    // them) reach the receiver from the event loop; its answer (taken or not) goes back to
    // that start. Needs the mark and an application object; a socket left by a holder
    // that was killed is replaced. False when no socket could be made.
    using Receiver = std::function<bool(const QList<QByteArray>& arguments)>;
    bool Listen(Receiver receiver);
    // Later starts find nobody listening from now on.
    void StopListening();

    // A later start's side; needs no application object. Relative paths among the
    // arguments are made absolute against this process's working folder first, since the
    // holder has a working folder of its own; an empty argument stays empty.
    enum class HandOverResult {
        Taken,    // the holder took the arguments
        TryAgain, // not taken: nobody listens (yet, or any more), or the holder refused
        Failed,   // not handed over, or handed over without an answer: do not try again
        Refused,  // the holder runs where this start may not reach it (Windows: elevated, at
                  // another integrity level): do not try again
    };
    HandOverResult HandOver(const QList<QByteArray>& arguments, int timeoutMs) const;

    // The most bytes one hand-over may take on the wire; a larger one is refused.
    static constexpr qint64 MaxHandOverBytes = 1024 * 1024;

private:
    struct Mark;
    QString m_name;
    QString m_problem;
    std::unique_ptr<Mark> m_mark;
};
