#pragma once

#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QList>

class QLocalSocket;

// What a later start sends the running instance, on every system: one connection carries
//   "MRH1", the number of arguments (4 bytes, big-endian), then each argument as its
//   length (4 bytes, big-endian) and its bytes; at most SingleInstance::MaxHandOverBytes in
//   all, answered with one byte, 'Y' (taken) or 'N' (not taken), after which the holder
//   closes the connection. Anything else is closed without an answer.
namespace HandOverMessage {

QByteArray Encode(const QList<QByteArray>& arguments);

enum class Parsed { Incomplete, Complete, Invalid };

// A whole message, and nothing after it, is Complete.
Parsed Decode(const QByteArray& bytes, QList<QByteArray>& arguments);

// The holder's side of one connection from a caller already let in: reads its message,
// hands it to the receiver and answers; a caller that says nothing for 5 s, or anything
// else than a message, is dropped. The socket deletes itself when done.
void Answer(QLocalSocket* socket, const SingleInstance::Receiver& receiver);

} // namespace HandOverMessage
