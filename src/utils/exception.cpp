/*
 * Classifies a captured exception by rethrowing it and letting the first matching catch clause
 * decide, so the order of the clauses matters.
 */
#include "utils/exception.h"

#include <QCoreApplication>
#include <new>
#include <typeinfo>
#include <functional>

namespace quillion::utils {

QString describeException(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const AppInitializationException &e) {
        // Must stay above the std::exception clause, which is its base and would catch it first.
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("Exception", "Unknown failure");
    }
}

bool isProgrammingError(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error &) {
        return true;
    } catch (const std::bad_alloc &) {
        return true;
    } catch (const std::bad_cast &) {
        return true;
    } catch (const std::bad_function_call &) {
        return true;
    } catch (const std::exception &) {
        // AppException and std::runtime_error end here; a thrown int or string matches no clause
        // above and counts as a programming error.
        return false;
    } catch (...) {
        return true;
    }
}

} // namespace quillion::utils
