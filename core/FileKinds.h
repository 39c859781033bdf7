#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the program knows about file kinds, in one place: the extensions that name the
// same kind of file (keeping one keeps all), and the kinds of files worth a warning before
// they go. Extensions are lower case, without a dot.

// The groups of extensions that stand for one another: jpg, jpeg, jpe and jfif, and so on.
const QList<QStringList>& ExtensionAliases();

// The other extensions of extension's group, in the group's order; none when it has none.
QStringList AliasesOf(const QString& extension);

// A kind of file a user would not lose lightly: its name is a text number (translated
// through the language module like every text), its extensions are the table's.
struct ValuableKind {
    int nameId;
    QStringList extensions;
};

// Camera RAW, photos in other formats (HEIC, AVIF, JPEG XL, JPEG, WebP), sidecars and
// catalogs, edited masters, videos, documents, in that order.
const QList<ValuableKind>& ValuableKinds();

// The kind an extension belongs to; nullptr for one of no valuable kind.
const ValuableKind* ValuableKindOf(const QString& extension);

// The built-in names of the kinds, by text number (the string table takes them from here).
QString BuiltInKindName(int id);
QList<int> KindNameIds();
