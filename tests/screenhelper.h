/*
 * Builds the screen over a folder, finds its two combo boxes by object name and shows it;
 * destruction deletes it.
 */
#pragma once

// The settings screen, shown, with its lists at hand.

#include "screens/musteriekranayar.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

struct Screen {
    // Goes null if the screen is deleted elsewhere, which makes the destructor's delete harmless.
    // The combo boxes are the screen's children and die with it.
    QPointer<screens::MusteriEkranAyar> w;
    QComboBox *ports = nullptr;
    QComboBox *speeds = nullptr;

    explicit Screen(const QString &folder) : w(new screens::MusteriEkranAyar(folder))
    {
        ports = w->findChild<QComboBox *>(QStringLiteral("teraziport"));
        speeds = w->findChild<QComboBox *>(QStringLiteral("terazihiz"));
        w->show();
    }
    ~Screen() { delete w.data(); }
    QPushButton *button(const char *name) const
    {
        return w->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QStringList portEntries() const
    {
        QStringList items;
        for (int i = 0; i < ports->count(); ++i)
            items.append(ports->itemText(i));
        return items;
    }
};
