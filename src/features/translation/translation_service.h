#pragma once

#include "features/home/home_state.h"
#include "utils/provider.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

namespace quillion::utils {
class AssetLoader;
}
namespace quillion { using namespace utils; }

namespace quillion::features {

// Where the languages of the translations menu come from.
class TranslationService {
public:
    virtual ~TranslationService() = default;
    virtual QCoro::Task<QList<Translation>> getTranslations() = 0;
};

// Reads "assets/language.csv".
class AssetsTranslationServiceImpl : public TranslationService {
public:
    explicit AssetsTranslationServiceImpl(AssetLoader &assets) : m_assets(assets) {}
    QCoro::Task<QList<Translation>> getTranslations() override;

private:
    AssetLoader &m_assets;
};

// One entry per line, in order: the line stripped of white space at both
// ends and split at ";" into language and code (further fields ignored). A
// line with fewer than two fields, an empty one included, fails the whole
// list with AppException.
QList<Translation> parseTranslations(const QString &text);

// translationsProvider: the list, read once on first use and kept.
std::shared_ptr<AsyncProvider<QList<Translation>>> makeTranslationsProvider(TranslationService &service);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
