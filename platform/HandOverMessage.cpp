/*
 * Turns a list of arguments into one message and back, and runs the receiving end of a connection.
 * Arriving bytes gather in one buffer that is decoded again from its start on each read, so no
 * parsing state is kept between reads. A complete message goes to the receiver, whose result picks
 * the answer.
 */
#include "platform/HandOverMessage.h"

#include <QLocalSocket>
#include <QTimer>

#include <memory>

namespace HandOverMessage {

namespace {

const QByteArray Magic("MRH1");
const int ConnectionTimeoutMs = 5000; // a caller that says nothing is dropped

void PutNumber(QByteArray& bytes, quint32 number)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((number >> shift) & 0xFF));
}

quint32 Number(const QByteArray& bytes, qsizetype at)
{
    quint32 number = 0;
    // Without the quint8 cast, a signed char such as 0xFF would sign-extend and overwrite the
    // higher bytes. Callers check that four bytes exist.
    for (qsizetype i = at; i < at + 4; ++i)
        number = (number << 8) | quint8(bytes[i]);
    return number;
}

} // namespace

QByteArray Encode(const QList<QByteArray>& arguments)
{
    QByteArray bytes = Magic;
    PutNumber(bytes, quint32(arguments.size()));
    for (const QByteArray& argument : arguments) {
        PutNumber(bytes, quint32(argument.size()));
        bytes += argument;
    }
    return bytes;
}

Parsed Decode(const QByteArray& bytes, QList<QByteArray>& arguments)
{
    if (bytes.size() > SingleInstance::MaxHandOverBytes)
        return Parsed::Invalid;
    // Compares only what has arrived: "MR" may go on, "MX" fails at once.
    if (!Magic.startsWith(bytes.left(Magic.size())))
        return Parsed::Invalid;
    if (bytes.size() < Magic.size() + 4)
        return Parsed::Incomplete;
    const quint32 count = Number(bytes, Magic.size());
    qsizetype at = Magic.size() + 4;
    QList<QByteArray> found;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() < at + 4)
            return Parsed::Incomplete;
        const quint32 length = Number(bytes, at);
        at += 4;
        // The length is tested alone first, since a huge one could turn negative as a 32-bit
        // qsizetype.
        if (length > SingleInstance::MaxHandOverBytes || at + qsizetype(length) > SingleInstance::MaxHandOverBytes)
            return Parsed::Invalid;
        if (bytes.size() < at + qsizetype(length))
            return Parsed::Incomplete;
        // For the single argument "ab", at goes 8, 12, 14, the message's full size.
        found.append(bytes.mid(at, length));
        at += length;
    }
    if (bytes.size() != at)
        return Parsed::Invalid;
    arguments = found;
    return Parsed::Complete;
}

void Answer(QLocalSocket* socket, const SingleInstance::Receiver& receiver)
{
    // Counts from the start and is not renewed by data; after an answer, it also deletes a socket
    // that still exists.
    QTimer::singleShot(ConnectionTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, received, receiver] {
        // Data arriving once closing has begun must not trigger a second answer.
        if (socket->state() != QLocalSocket::ConnectedState)
            return;
        *received += socket->read(SingleInstance::MaxHandOverBytes + 1 - received->size());
        QList<QByteArray> arguments;
        switch (Decode(*received, arguments)) {
        case Parsed::Incomplete:
            return;
        case Parsed::Invalid:
            socket->abort();
            socket->deleteLater();
            return;
        case Parsed::Complete:
            socket->write(receiver(arguments) ? "Y" : "N");
            socket->flush();
            socket->disconnectFromServer(); // once the answer has gone
            return;
        }
    });
}

} // namespace HandOverMessage
