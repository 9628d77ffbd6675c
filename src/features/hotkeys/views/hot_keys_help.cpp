/*
 * Builds the help list of key combinations once, in the HotKeysHelp constructor, from the same
 * tables that hold the bindings. The rows go into one column: the main table, a title, then the
 * further and search field keys, and last the reading keys without repeats. Each row reads the
 * intent's name and adds one self-painted KeyCap per key.
 */
#include "features/hotkeys/views/hot_keys_help.h"
#include "features/hotkeys/hotkeys.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillion::features {

KeyCap::KeyCap(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setObjectName(QStringLiteral("keyCap"));
    setFont(capFont());
    // With a fixed policy the layout gives the cap its sizeHint() and stretches only what stands
    // beside it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QFont KeyCap::capFont()
{
    QFont f(AppTheme::keyCapFamily());
    f.setPixelSize(13);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The size follows the label in the widget's current font. A label 8 wide and 16 high gives 8 + 6
// + 6 = 20 by 16 + 6 + 6 = 28; paintEvent() takes the shadow's room off again.
QSize KeyCap::sizeHint() const
{
    const QFontMetrics fm(font());
    // Room around the card for its shadow.
    return {fm.horizontalAdvance(m_label) + 2 * padding + 2 * elevation,
            fm.height() + 2 * padding + 2 * elevation};
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card sits one pixel above the middle, leaving 2 pixels over it and 4 below for the
    // shadow. In a 20 by 28 widget it starts at (3, 2) and measures 14 by 22.
    const QRectF card = QRectF(rect()).adjusted(elevation, elevation - 1, -elevation, -elevation - 1);
    // A soft shadow below the card, darker near it.
    for (int i = elevation; i >= 1; --i) {
        // The three layers reach 3, 2 and 1 pixels down and half as far sideways. Each is a faint
        // black, so they add up where they overlap, next to the card.
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-i * 0.5, 0, i * 0.5, i), radius + i * 0.5, radius + i * 0.5);
        p.fillPath(shadow, QColor(0, 0, 0, 14));
    }
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    const ColorScheme &c = AppTheme::scheme();
    p.fillPath(path, tintColor(c.surface, 0.05, c.surfaceTint));
    p.setPen(c.onSurface);
    p.setFont(font());
    p.drawText(card, Qt::AlignCenter, m_label);
}

HotKeysHelp::HotKeysHelp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hotKeysHelp"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto addEntry = [&](const ShortcutBinding &binding, const QString &objectName) {
        auto *entry = new QWidget(this);
        entry->setObjectName(objectName);
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *bullet = new QLabel(QStringLiteral("\u2022"), entry);
        bullet->setFont(AppTheme::font(TextStyle::bodyLarge));
        bullet->setAlignment(Qt::AlignCenter);
        row->addWidget(bullet);

        auto *rest = new QHBoxLayout();
        rest->setSpacing(4);
        auto *name = new QLabel(intentName(binding.intent), entry);
        name->setObjectName(QStringLiteral("hotKeyName"));
        name->setWordWrap(true); // narrow side bars
        name->setFont(AppTheme::font(TextStyle::bodyMedium));
        followTextColor(name, &ColorScheme::onSurface);
        rest->addWidget(name);
        QStringList caps;
        for (Qt::Key key : binding.keys) {
            rest->addWidget(new KeyCap(keyboardSpecialKeys(key), entry));
            caps << keyboardSpecialKeys(key);
        }
        // The row as a whole carries the name and its keys as one text, the key labels joined with
        // plus signs.
        entry->setAccessibleName(intentName(binding.intent) + QLatin1Char(' ') + caps.join(QLatin1Char('+')));
        rest->addStretch(1);
        // The stretch factor gives the spare width to the name and caps, so the bullet stays
        // narrow at the left.
        row->addLayout(rest, 1);
        column->addWidget(entry);
    };
    for (const ShortcutBinding &binding : globalShortcutsMap())
        addEntry(binding, QStringLiteral("hotKeyEntry"));
    column->addSpacing(8);
    auto *more = new QLabel(QCoreApplication::translate("HotKeysHelp", "More keys"), this);
    more->setObjectName(QStringLiteral("moreKeysTitle"));
    QFont title = AppTheme::font(TextStyle::titleSmall);
    title.setBold(true);
    more->setFont(title);
    followTextColor(more, &ColorScheme::onSurface);
    column->addWidget(more);
    for (const ShortcutBinding &binding : moreShortcutsMap() + searchFieldKeysMap())
        addEntry(binding, QStringLiteral("moreKeyEntry"));
    // The reading keys of a topic page, each once: Control+= is the same zoom
    // as Control+Plus.
    QList<NamedIntent> listed;
    for (const ShortcutBinding &binding : readerShortcutsMap()) {
        // The first binding of an intent in table order is the one shown; later ones still work as
        // shortcuts but get no row.
        if (listed.contains(binding.intent))
            continue;
        listed << binding.intent;
        addEntry(binding, QStringLiteral("moreKeyEntry"));
    }
    // The last entry is followed by a gap too.
    column->addSpacing(8);
}

} // namespace quillion::features
