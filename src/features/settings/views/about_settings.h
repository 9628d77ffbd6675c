#pragma once

#include "utils/provider.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillion::features {
class SettingsContext;

// A licence text shipped with the application.
struct LicenceText {
    QString name;
    QString path;
};

// The licence files of the content, the pictures (assets/LICENSES/) and the
// fonts (assets/fonts/LICENSES/), in that order, each by file name.
QList<LicenceText> shippedLicences(const QString &assetsRoot);

// The "About" block: the version, the content's update key and a button
// that shows the licences.
class AboutSettings : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettings(SettingsContext &context, QWidget *parent = nullptr);
    QString versionText() const;
    QString updateKeyText() const;
    QPushButton *licencesButton() const { return m_licences; }

private:
    void showUpdateKey();

    std::shared_ptr<AsyncProvider<QString>> m_updateKey;
    QLabel *m_version;
    QLabel *m_key;
    QPushButton *m_licences;
};

// The licences in a dialog: a chooser over the chosen text, and "Close".
class LicencesView : public QWidget {
    Q_OBJECT
public:
    explicit LicencesView(const QList<LicenceText> &licences, QWidget *parent = nullptr);
    QComboBox *chooser() const { return m_chooser; }
    QString shownText() const;

private:
    void showLicence(int index);

    QList<LicenceText> m_licences;
    QComboBox *m_chooser;
    QPlainTextEdit *m_text;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
