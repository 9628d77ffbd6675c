/*
 * Builds the "About" block and the licence dialog it opens. The block takes the version once from
 * the context, but follows the update key through a shared provider, rewriting the label on each
 * change. A click on the button lists the licence files under the assets root and hands them to a
 * new view, which reads a file from disk only when it is chosen.
 */
#include "features/settings/views/about_settings.h"
#include "features/settings/settings_context.h"
#include "shared/widgets/adaptive_dialog.h"
#include "shared/widgets/adaptive_navigator.h"
#include "utils/assets.h"
#include "utils/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillion::features {

QList<LicenceText> shippedLicences(const QString &assetsRoot)
{
    QList<LicenceText> licences;
    // The folder order is the display order, with names sorted inside each folder only. A folder
    // that does not exist adds nothing, so the result may be empty.
    for (const QString &folder : {QStringLiteral("assets/LICENSES"), QStringLiteral("assets/fonts/LICENSES")}) {
        const QDir dir(QDir(assetsRoot).filePath(folder));
        // completeBaseName() drops the last suffix only: "Font-1.1.txt" is listed as "Font-1.1".
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name))
            licences << LicenceText{file.completeBaseName(), file.absoluteFilePath()};
    }
    return licences;
}

namespace {
QLabel *line(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppTheme::font(TextStyle::bodyMedium));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
}

AboutSettings::AboutSettings(SettingsContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const PackageInfo &info = context.packageInfo();
    m_version = line(QCoreApplication::translate("AboutSettings", "Version %1 (build %2)").arg(info.version, info.buildNumber), this);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    // Starts empty; showUpdateKey() fills it at the end of the constructor, once the provider is
    // set.
    m_key = line(QString(), this);
    m_key->setObjectName(QStringLiteral("aboutUpdateKey"));
    column->addWidget(m_version);
    column->addWidget(m_key);

    m_licences = new QPushButton(QCoreApplication::translate("AboutSettings", "Licences"), this);
    m_licences->setObjectName(QStringLiteral("aboutLicences"));
    m_licences->setProperty("kind", QStringLiteral("outlined"));
    m_licences->setCursor(Qt::PointingHandCursor);
    m_licences->setFont(AppTheme::font(TextStyle::labelLarge));
    auto *row = new QHBoxLayout;
    row->addWidget(m_licences);
    row->addStretch(1);
    column->addLayout(row);
    // Copied into the click handler, which therefore does not need the context later. The folders
    // are listed again on each click.
    const QString root = context.assets().root();
    connect(m_licences, &QPushButton::clicked, this, [this, root] {
        AdaptiveNavigator::push(window(), new LicencesView(shippedLicences(root)));
    });

    // The member shares ownership, so the provider lives at least as long as this block. The
    // signal reports later changes only, hence the direct call that shows the present state.
    m_updateKey = context.contentUpdateKey();
    connect(m_updateKey.get(), &ProviderBase::changed, this, &AboutSettings::showUpdateKey);
    showUpdateKey();
}

QString AboutSettings::versionText() const { return m_version->text(); }
QString AboutSettings::updateKeyText() const { return m_key->text(); }

void AboutSettings::showUpdateKey()
{
    const AsyncValue<QString> &key = m_updateKey->value();
    // Data is tested first, so a value at hand is shown even if an error is present too. An empty
    // key is a valid answer and reads "none"; the dots stand for a key with neither data nor error
    // yet.
    QString value;
    if (key.hasData())
        value = key.value().isEmpty() ? QCoreApplication::translate("AboutSettings", "none") : key.value();
    else if (key.hasError())
        value = key.errorText();
    else
        value = QStringLiteral("…");
    m_key->setText(QCoreApplication::translate("AboutSettings", "Content update: %1").arg(value));
}

// The view keeps its own copy of the list. Chooser entries are added in the same order, so a
// chooser index is also an index into m_licences.
LicencesView::LicencesView(const QList<LicenceText> &licences, QWidget *parent) : QWidget(parent), m_licences(licences)
{
    setObjectName(QStringLiteral("licencesView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(8);
    auto *title = new QLabel(QCoreApplication::translate("LicencesView", "Licences"), this);
    title->setFont(AppTheme::font(TextStyle::titleLarge));
    column->addWidget(title);
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("licenceChooser"));
    for (const LicenceText &licence : m_licences)
        m_chooser->addItem(licence.name);
    column->addWidget(m_chooser);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("licenceText"));
    m_text->setReadOnly(true);
    m_text->setFont(AppTheme::font(TextStyle::bodyMedium));
    column->addWidget(m_text, 1);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new QPushButton(QCoreApplication::translate("LicencesView", "Close"), this);
    close->setObjectName(QStringLiteral("licencesClose"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setFont(AppTheme::font(TextStyle::labelLarge));
    // The enclosing dialog is looked up at the click, since the view is built before it is placed
    // in one; outside a dialog the button does nothing.
    connect(close, &QPushButton::clicked, this, [this] {
        if (AdaptiveDialog *dialog = AdaptiveDialog::of(this))
            dialog->dismiss();
    });
    row->addWidget(close);
    column->addLayout(row);

    // Connected after the entries are added, so filling the chooser does not call showLicence()
    // while m_text is still unset. The first entry is already current by then and is shown by the
    // direct call.
    connect(m_chooser, &QComboBox::currentIndexChanged, this, &LicencesView::showLicence);
    showLicence(m_chooser->currentIndex());
}

QString LicencesView::shownText() const { return m_text->toPlainText(); }

void LicencesView::showLicence(int index)
{
    // An empty chooser has the index -1, which lands here and shows the notice instead of reading
    // out of range.
    if (index < 0 || index >= m_licences.size()) {
        m_text->setPlainText(QCoreApplication::translate("LicencesView", "No licence texts were found."));
        return;
    }
    // Read afresh at each choice and decoded as UTF-8. If opening fails, the reason takes the
    // place of the text.
    QFile file(m_licences.at(index).path);
    m_text->setPlainText(file.open(QIODevice::ReadOnly)
                             ? QString::fromUtf8(file.readAll())
                             : QCoreApplication::translate("LicencesView", "This text cannot be read: %1").arg(file.errorString()));
}

} // namespace quillion::features
